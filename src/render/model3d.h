#pragma once
// 3D models: recorded lists of drawing commands (primitive begin and end,
// vertices in nine flavours, the six solids) that scripts build, save to
// and load from a text file or a byte buffer, and draw at a position with a
// texture.
//
// The first draw of a model with a given texture replays its commands
// through the immediate 3D functions (primitive3d.h) with a recording
// attached (g_pRecorder), which collects the geometry as independent
// triangle, line and point lists of 36-byte vertices. Later draws with that
// texture redraw the recording: its triangles from GL buffers uploaded once,
// its lines and points through the batch. A recording made while the model
// followed the draw colour is recoloured in place when the draw colour
// changes (only the vertices that carry the draw colour).
//
// Model files are outside input: the loads check every number they read,
// refuse a damaged file with a line on the debug console and leave the
// model empty. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/vertex_batch.h"

// --- Recordings -------------------------------------------------------------------

class GraphicsRecorder {
public:
    GraphicsRecorder() = default;
    GraphicsRecorder(const GraphicsRecorder&) = delete;
    GraphicsRecorder& operator=(const GraphicsRecorder&) = delete;

    // Appends n vertices of a primitive of type prim, turned into
    // independent primitives: strips and fans into triangle and line
    // lists; points and other types into the point list.
    void AddPrims(int prim, int n, const Vertex36* vertices);
    // Sets every vertex that carries the recording's colour to c (bit 0
    // cleared) and drops the GL buffers; nothing for a fixed-colour
    // recording.
    void ChangeColour(uint32_t colour);
    void DeleteHWBuffers();
    // Draws the recording translated by (x, y, z) on top of the world
    // matrix, with texture repeat on, on the back-end texture given.
    void Draw(float x, float y, float z, Texture* texture);

    // The draw colour it was made with (bit 0 cleared), or kFixedColour.
    static constexpr uint32_t kFixedColour = 1;
    uint32_t colour = 0;
    // The texture argument of the draw that made it, and the back-end
    // texture that argument named then (compared, never drawn with).
    int textureKey = -1;
    const Texture* texture = nullptr;

    std::vector<Vertex36> triangles;
    std::vector<Vertex36> lines;
    std::vector<Vertex36> points;
    // The triangle list in GL buffers of at most kMaxBufferVertices each;
    // empty until the first draw needs them.
    static constexpr int kMaxBufferVertices = 999999;
    std::vector<std::unique_ptr<VertexBuffer>> buffers;

private:
    void CreateVertexBuffers();
};

// --- Models -------------------------------------------------------------------------

// Entry kinds.
enum eModelKind : int {
    MODEL_PRIM_BEGIN = 0,
    MODEL_PRIM_END = 1,
    MODEL_VERTEX = 2,
    MODEL_VERTEX_COLOUR = 3,
    MODEL_VERTEX_TEX = 4,
    MODEL_VERTEX_TEX_COLOUR = 5,
    MODEL_VERTEX_N = 6,
    MODEL_VERTEX_N_COLOUR = 7,
    MODEL_VERTEX_N_TEX = 8,
    MODEL_VERTEX_N_TEX_COLOUR = 9,
    MODEL_BLOCK = 10,
    MODEL_CYLINDER = 11,
    MODEL_CONE = 12,
    MODEL_ELLIPSOID = 13,
    MODEL_WALL = 14,
    MODEL_FLOOR = 15,
};

// One command: its kind and ten value slots. The colour slot of the
// colour-bearing kinds (3, 5, 7, 9) holds an integer; every other slot a
// float (the closed flag and step counts of the round solids included, so
// they survive saving and loading).
struct ModelEntry {
    int kind = 0;
    union Slot {
        float f;
        int32_t i;
    } slot[10] = {};
};

// The slot that holds the colour of a kind, or -1 for a kind without one.
int ModelColourSlot(int kind);

class C3D_Model {
public:
    C3D_Model() = default;
    C3D_Model(const C3D_Model&) = delete;
    C3D_Model& operator=(const C3D_Model&) = delete;

    // Deletes every entry and every recording.
    void Clear();
    void AddEntry(const ModelEntry& entry);
    // A file found by its game name in the save area, else in the bundle;
    // false when neither has it or it is refused (the model left empty).
    bool LoadFromFile(const char* name);
    // The byte buffer's data from its start up to its used size.
    bool LoadFromBuffer(int buffer);
    // The text form, written into the save area under the game name.
    bool SaveToFile(const char* name) const;
    // The buffer form at the buffer's cursor; the cursor goes back to the
    // start afterwards.
    bool SaveToBuffer(int buffer) const;
    // Loads the text of a model (either form); false, with a line on the
    // debug console, for damaged data. `what` names the source in the line.
    bool LoadFromMemory(const uint8_t* data, int length, const char* what);
    // The text form.
    std::string SaveToText() const;
    void Draw(float x, float y, float z, int texture);

    const std::vector<ModelEntry>& Entries() const { return m_entries; }
    const std::vector<std::unique_ptr<GraphicsRecorder>>& Recordings() const { return m_recordings; }

private:
    void Replay(int texture, GraphicsRecorder& recorder);

    std::vector<ModelEntry> m_entries;
    std::vector<std::unique_ptr<GraphicsRecorder>> m_recordings;
};

// --- The model table ---------------------------------------------------------------
// Ids are slot indexes; a destroyed model's slot is reused by the next
// creation. Every operation ignores (or answers false for) an id that names
// no model.

int GR_3DM_Create();
void GR_3DM_Destroy(int id);
void GR_3DM_Clear(int id);
// Destroys every model (end of the game, tests).
void GR_3DM_DestroyAll();
C3D_Model* GR_3DM_Get(int id);
bool GR_3DM_LoadFromFile(int id, const char* name);
bool GR_3DM_LoadFromBuffer(int id, int buffer);
bool GR_3DM_SaveToFile(int id, const char* name);
bool GR_3DM_SaveToBuffer(int id, int buffer);
void GR_3DM_Draw(int id, float x, float y, float z, int texture);

// Builders: each appends one entry of its kind. Colours are 0xBBGGRR.
void GR_3DM_Primitive_Begin(int id, int primitiveType);
void GR_3DM_Primitive_End(int id);
void GR_3DM_Vertex(int id, float x, float y, float z);
void GR_3DM_Vertex_Color(int id, float x, float y, float z, uint32_t colour, float alpha);
void GR_3DM_Vertex_Texture(int id, float x, float y, float z, float u, float v);
void GR_3DM_Vertex_Texture_Color(int id, float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void GR_3DM_Vertex_N(int id, float x, float y, float z, float nx, float ny, float nz);
void GR_3DM_Vertex_N_Color(int id, float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                           float alpha);
void GR_3DM_Vertex_N_Texture(int id, float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3DM_Vertex_N_Texture_Color(int id, float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                   uint32_t colour, float alpha);
void GR_3DM_Block(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat);
void GR_3DM_Cylinder(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                     float vrepeat, bool closed, int steps);
void GR_3DM_Cone(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat,
                 bool closed, int steps);
void GR_3DM_Ellipsoid(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                      float vrepeat, int steps);
void GR_3DM_Wall(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat);
void GR_3DM_Floor(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat);
