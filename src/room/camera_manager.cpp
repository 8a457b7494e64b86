/*
 * Owns the cameras in one vector sorted by id and hands out plain pointers to them, which stay
 * valid until the camera is destroyed. Additions go through Append at the back with an id above
 * the last, and lookups rely on that order to stop early. Destroying a camera also clears the
 * active pointer when it names that camera. Saving writes the table slot by slot; loading reads
 * into a separate vector first and swaps the cameras in only once the whole record has been read.
 */
#include "room/camera_manager.h"

#include <cstdio>

#include "data/buffer.h"
#include "value/conversion.h"
#include "world/instance.h"

CCameraManager g_CM;
int g_DefaultCameraID = -1;

namespace {
// Set once the manager is gone at process exit: rooms destroyed after it
// must not reach into its table.
bool s_managerGone = false;
}  // namespace

CCameraManager::CCameraManager() = default;
// The script instance is left alone at process exit: the run's end deleted
// it already (EndRoom), and the instance queues it would leave may be gone.
CCameraManager::~CCameraManager()
{
    s_managerGone = true;
}

void CCameraManager::Append(std::unique_ptr<CCamera> camera)
{
    m_cameras.push_back(std::move(camera));
}

CCamera* CCameraManager::CreateCamera()
{
    auto camera = std::make_unique<CCamera>();
    camera->SetID(m_nextID++);
    // Taken before the move, which leaves the local pointer null. Later growth of the table moves
    // only the owning pointers, so this address holds.
    CCamera* made = camera.get();
    Append(std::move(camera));
    return made;
}

void CCameraManager::AddCameraToList(CCamera* camera, int id)
{
    if (camera == nullptr) return;
    std::unique_ptr<CCamera> owned(camera);
    // Lookups stop at the first larger id, so an id at or below the last
    // one in the table would hide cameras: it takes a fresh id instead.
    const int last = m_cameras.empty() ? -1 : m_cameras.back()->GetID();
    // With last id 5 and next id 6, a requested 3 becomes 6 and the next id 7, while a requested 9
    // is kept and the next id becomes 10. An empty table counts as last id -1, so negative ids are
    // replaced too.
    if (id == -1 || id <= last) id = m_nextID;
    if (id >= m_nextID) m_nextID = id + 1;
    owned->SetID(id);
    Append(std::move(owned));
}

int CCameraManager::FindCameraInList(int id)
{
    const int count = static_cast<int>(m_cameras.size());
    // The cached index is only a hint, checked against the table size and the id on each use, so
    // erasing a camera need not reset it. After id 1 is erased from 0, 1, 2, slot 1 holds id 2: a
    // lookup of 1 misses here and the scan ends at 2 with -1.
    if (m_cachedIndex >= 0 && m_cachedIndex < count && m_cameras[m_cachedIndex] != nullptr &&
        m_cameras[m_cachedIndex]->GetID() == id)
        return m_cachedIndex;
    for (int i = 0; i < count; ++i) {
        const CCamera* camera = m_cameras[i].get();
        if (camera == nullptr) continue;
        if (camera->GetID() == id) {
            m_cachedIndex = i;
            return i;
        }
        if (camera->GetID() > id) break;
    }
    return -1;
}

CCamera* CCameraManager::GetCamera(int id)
{
    const int index = FindCameraInList(id);
    return index < 0 ? nullptr : m_cameras[index].get();
}

void CCameraManager::SetActiveCamera(int id)
{
    if (id == -1) {
        m_active = nullptr;
        return;
    }
    if (CCamera* camera = GetCamera(id)) m_active = camera;
}

void CCameraManager::DestroyCamera(int id)
{
    if (s_managerGone) return;
    const int index = FindCameraInList(id);
    if (index < 0) return;
    // Must come before the erase, which frees the camera and would leave the active pointer
    // dangling.
    if (m_active == m_cameras[index].get()) m_active = nullptr;
    m_cameras.erase(m_cameras.begin() + index);
}

CCamera* CCameraManager::CreateCameraFromView(const int32_t* words)
{
    if (words == nullptr) return nullptr;
    CCamera* camera = CreateCamera();
    camera->SetViewX(static_cast<float>(words[1]));
    camera->SetViewY(static_cast<float>(words[2]));
    camera->SetViewWidth(static_cast<float>(words[3]));
    camera->SetViewHeight(static_cast<float>(words[4]));
    camera->SetBorderX(static_cast<float>(words[9]));
    camera->SetBorderY(static_cast<float>(words[10]));
    camera->SetSpeedX(static_cast<float>(words[11]));
    camera->SetSpeedY(static_cast<float>(words[12]));
    camera->SetViewAngle(0.0f);
    camera->SetTarget(words[13]);
    // The view is centred on the middle of the rectangle: x 100 and width 640 give 420. Dividing
    // as float keeps the half pixel of odd sizes.
    camera->Build2DView(camera->GetViewX() + camera->GetViewWidth() / 2.0f,
                        camera->GetViewY() + camera->GetViewHeight() / 2.0f);
    return camera;
}

CCamera* CCameraManager::CloneCamera(int id)
{
    CCamera* source = GetCamera(id);
    if (source == nullptr) return nullptr;
    // Copy what the clone needs before the table may grow.
    const CCamera copy = *source;
    CCamera* camera = CreateCamera();
    camera->SetViewX(copy.GetViewX());
    camera->SetViewY(copy.GetViewY());
    camera->SetViewWidth(copy.GetViewWidth());
    camera->SetViewHeight(copy.GetViewHeight());
    camera->SetSpeedX(copy.GetSpeedX());
    camera->SetSpeedY(copy.GetSpeedY());
    camera->SetBorderX(copy.GetBorderX());
    camera->SetBorderY(copy.GetBorderY());
    camera->SetViewAngle(copy.GetViewAngle());
    camera->SetTarget(copy.GetTarget());
    camera->SetBeginScript(copy.GetBeginScript());
    camera->SetEndScript(copy.GetEndScript());
    camera->SetUpdateScript(copy.GetUpdateScript());
    // Going through the setters also fills the clone's inverses and combined matrices.
    camera->SetViewMat(copy.GetViewMat());
    camera->SetProjMat(copy.GetProjMat());
    return camera;
}

void CCameraManager::Clean()
{
    m_cameras.clear();
    // Restarting at 0 keeps ids unique only because the table was just emptied; an id kept from
    // before may now name a new camera.
    m_nextID = 0;
    m_active = nullptr;
    // Forgetting the script instance without deleting it would leak it.
    delete m_scriptInstance;
    m_scriptInstance = nullptr;
    m_cachedIndex = 0;
}

void CCameraManager::StartRoom()
{
    // A repeated start keeps the instance already made.
    if (m_scriptInstance == nullptr) m_scriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
}

void CCameraManager::EndRoom()
{
    delete m_scriptInstance;
    m_scriptInstance = nullptr;
}

namespace {

// The value travels as a double, which holds every 32-bit integer exactly.
void WriteS32(IBuffer* buffer, int32_t v)
{
    RValue value;
    value.val = static_cast<double>(v);
    value.flags = 0;
    value.kind = VALUE_REAL;
    buffer->Write(eBuffer_S32, &value);
}

bool ReadS32(IBuffer* buffer, int32_t* v)
{
    RValue value;
    value.val = 0.0;
    value.flags = 0;
    value.kind = VALUE_REAL;
    // Any nonzero result counts as failure and leaves the output untouched.
    if (buffer->Read(eBuffer_S32, &value) != 0) return false;
    *v = QXGetInt32(&value, 0);
    return true;
}

}  // namespace

void CCameraManager::Serialize(IBuffer* buffer) const
{
    // Layout: the slot count, then per slot a 1 followed by the camera's record, or a lone 0 for
    // an empty slot.
    WriteS32(buffer, static_cast<int32_t>(m_cameras.size()));
    for (const auto& camera : m_cameras) {
        WriteS32(buffer, camera != nullptr ? 1 : 0);
        if (camera != nullptr) camera->Serialize(buffer);
    }
}

bool CCameraManager::ReadCameras(IBuffer* buffer, std::vector<std::unique_ptr<CCamera>>* cameras)
{
    cameras->clear();
    int32_t count = 0;
    if (!ReadS32(buffer, &count) || count < 0) {
        std::fprintf(stderr, "Saved game: the camera records are missing or damaged.\n");
        return false;
    }
    // The count comes from the file: cameras are read one by one and the
    // reading stops where the buffer ends, so a wrong count allocates nothing.
    for (int32_t i = 0; i < count; ++i) {
        int32_t present = 0;
        if (!ReadS32(buffer, &present)) {
            std::fprintf(stderr, "Saved game: the camera records end early (%d of %d read).\n", i, count);
            return false;
        }
        // An empty slot has no record behind it, so the result can be shorter than the count.
        if (present <= 0) continue;
        auto camera = std::make_unique<CCamera>();
        if (!camera->DeSerialize(buffer)) {
            std::fprintf(stderr, "Saved game: camera record %d is cut short.\n", i);
            return false;
        }
        cameras->push_back(std::move(camera));
    }
    return true;
}

void CCameraManager::ReplaceCameras(std::vector<std::unique_ptr<CCamera>>* cameras)
{
    while (!m_cameras.empty()) DestroyCamera(m_cameras.back()->GetID());
    m_cachedIndex = 0;
    for (auto& camera : *cameras) {
        // Read before release(), which empties the pointer. Duplicate or descending ids in the
        // record get fresh ones: 4 then 2, with next id 3, load as 4 and 5.
        const int id = camera->GetID();
        AddCameraToList(camera.release(), id);
    }
    cameras->clear();
}

bool CCameraManager::DeSerialize(IBuffer* buffer)
{
    std::vector<std::unique_ptr<CCamera>> cameras;
    if (!ReadCameras(buffer, &cameras)) return false;
    ReplaceCameras(&cameras);
    return true;
}
