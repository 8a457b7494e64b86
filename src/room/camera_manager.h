#pragma once
// The camera table: every camera by id, the camera drawing currently goes
// through, and the bare instance camera scripts run on when the object
// collector is off. Ids are handed out ascending and never reused; the
// table keeps the cameras in ascending id order. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "room/camera.h"

class CInstance;
class IBuffer;

class CCameraManager {
public:
    CCameraManager();
    ~CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    // Registers the camera and view built-ins (builtins_camera.cpp).
    static void SetupZVLFunctions();

    // A new camera with the next id, appended to the table.
    CCamera* CreateCamera();
    // Takes ownership of camera and appends it under id (-1: the next id).
    // An id that would break the ascending order is replaced by the next id.
    void AddCameraToList(CCamera* camera, int id);
    CCamera* GetCamera(int id);
    int FindCameraInList(int id);
    CCamera* GetActiveCamera() const { return m_active; }
    // -1 makes no camera active; an id naming no camera changes nothing.
    void SetActiveCamera(int id);
    void DestroyCamera(int id);
    // A camera for a room view record of the game data file (14 words:
    // visible, view x, y, w, h, port x, y, w, h, borders, speeds, follow);
    // null for a null record.
    CCamera* CreateCameraFromView(const int32_t* words);
    // A copy of a camera under a new id; null when the id names none.
    CCamera* CloneCamera(int id);
    // Frees every camera and starts the ids again at 0.
    void Clean();
    // The script instance made at room start and deleted at room end.
    void StartRoom();
    void EndRoom();
    CInstance* GetScriptInstance() const { return m_scriptInstance; }

    // Saved-game records. ReadCameras reads the cameras of a record without
    // touching the table; false, with a line on stderr, when the record is
    // cut short or damaged. ReplaceCameras puts them in place of every
    // camera, keeping their ids; ids stay unique afterwards: the next id is
    // raised past the largest id loaded. DeSerialize does both, and changes
    // nothing when the reading fails.
    void Serialize(IBuffer* buffer) const;
    static bool ReadCameras(IBuffer* buffer, std::vector<std::unique_ptr<CCamera>>* cameras);
    void ReplaceCameras(std::vector<std::unique_ptr<CCamera>>* cameras);
    bool DeSerialize(IBuffer* buffer);

    int GetNextID() const { return m_nextID; }
    int Count() const { return static_cast<int>(m_cameras.size()); }

private:
    void Append(std::unique_ptr<CCamera> camera);

    int32_t m_nextID = 0;
    CCamera* m_active = nullptr;
    // Owned; made by StartRoom, deleted by EndRoom and Clean.
    CInstance* m_scriptInstance = nullptr;
    std::vector<std::unique_ptr<CCamera>> m_cameras;  // ascending ids
    int m_cachedIndex = 0;
};

// The one camera manager.
extern CCameraManager g_CM;
// The default camera of layer-format games, -1 when there is none.
extern int g_DefaultCameraID;
