// What a player sees of sprite drawing: a 1280 x 720 window, cleared and
// presented every frame through the view's own frame bracket, with N moving
// 32 x 32 soft-edged sprites, each drawn by its own call of the draw_sprite
// built-in (found through the function table, RValue arguments, as game code
// calls it). Frame time is measured from one buffer swap to the next, after
// a warm-up; CPU time is the whole process's (the software rasteriser's
// threads included) over the same frames, and the main thread's own CPU
// time (the serial part: issuing the draws) apart, which a machine busy with
// other work disturbs least.
//
// With --script the sprites are instances of a small packed game, started
// in-process through the runner's own start-up: each frame runs a byte-code
// step script for every instance (moving it and bouncing it off the edges)
// and then a byte-code draw script for every instance (its draw_sprite
// call), as the runner runs step and draw events; the peer's scene does the
// same in Lua.
//
// A plain program rather than a Google Benchmark one: it needs a window and
// a frame loop. Without a display it falls back to the headless pbuffer
// (nothing is presented then) and says so.
//
//   bench_sprite_scene [--counts 5000,12000,13000] [--find60] [--warmup 30] [--frames 120] [--script]
//
// Prints, per count, "sprites N frame_ms MEDIAN mean_ms MEAN cpu_ms CPU
// main_ms MAIN",
// and with --find60 the largest count (in steps of 100) whose median frame
// holds 60 fps: "sprites_at_60fps N". The same scene for the peer runtime
// is bench/love_sprites/; bench/compare_sprites.sh runs both alternately.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <time.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/function_table.h"
#include "code/script.h"
#include "code/vm.h"
#include "draw/draw_color.h"
#include "draw/sprite.h"
#include "gamepack.h"
#include "packed_game.h"
#include "platform/memory.h"
#include "platform/os.h"
#include "platform/platform.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "runtime/function_registration.h"
#include "runtime/main_loop.h"
#include "shell/gl_view.h"
#include "value/console.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/instance_commands.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSprite = 32;
constexpr double kBudgetMs = 1000.0 / 60.0;

// The scene's deterministic random numbers (the peer's scene uses the same
// generator, so both draw the same sprites on the same paths).
struct Lcg {
    uint32_t state = 12345;
    double Next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state) / 4294967296.0;
    }
};

// A disc of radius 16 whose alpha falls from 1 to 0 over its outer 4 pixels.
std::vector<uint32_t> SoftDisc()
{
    std::vector<uint32_t> pixels(kSprite * kSprite);
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            const double dx = x + 0.5 - kSprite / 2.0, dy = y + 0.5 - kSprite / 2.0;
            const double a = std::clamp((kSprite / 2.0 - std::sqrt(dx * dx + dy * dy)) / 4.0, 0.0, 1.0);
            const auto alpha = static_cast<uint32_t>(std::lround(a * 255.0));
            pixels[static_cast<size_t>(y * kSprite + x)] = 0xFFu | 200u << 8 | 80u << 16 | alpha << 24;
        }
    }
    return pixels;
}

struct Mover {
    double x, y, vx, vy;
};

std::vector<Mover> MakeMovers(int count)
{
    Lcg rng;
    std::vector<Mover> movers(static_cast<size_t>(count));
    for (Mover& m : movers) {
        m.x = rng.Next() * (kWidth - kSprite);
        m.y = rng.Next() * (kHeight - kSprite);
        m.vx = (rng.Next() - 0.5) * 240.0;
        m.vy = (rng.Next() - 0.5) * 240.0;
    }
    return movers;
}

// One fixed step of 1/60 s, bouncing off the window's edges.
void Move(std::vector<Mover>& movers)
{
    constexpr double dt = 1.0 / 60.0;
    for (Mover& m : movers) {
        m.x += m.vx * dt;
        m.y += m.vy * dt;
        if (m.x < 0.0 || m.x > kWidth - kSprite) m.vx = -m.vx;
        if (m.y < 0.0 || m.y > kHeight - kSprite) m.vy = -m.vy;
    }
}

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

RValue Real(double value)
{
    return RValue{{value}, 0, VALUE_REAL};
}

// The packed game of --script: one object, whose instances the scene makes;
// mover_init(x, y, vx, vy) sets an instance's place and speed, mover_step
// moves it by one fixed step of 1/60 s and bounces it off the window's
// edges, mover_draw(sprite) draws it.
constexpr const char* kScriptGame = R"({
  "header": {"name": "SpriteScene", "version": 15, "room_order": [0]},
  "rooms": [{"name": "rm_scene", "width": 1280, "height": 720}],
  "objects": [{"name": "obj_mover"}],
  "code": [
    {"name": "bc_Script_mover_init", "arguments": 4, "asm": [
      "  push.v arg.0",
      "  pop.v.v self.x",
      "  push.v arg.1",
      "  pop.v.v self.y",
      "  push.v arg.2",
      "  pop.v.v self.vx",
      "  push.v arg.3",
      "  pop.v.v self.vy",
      "  exit.i"]},
    {"name": "bc_Script_mover_step", "asm": [
      "  push.v self.x",
      "  push.v self.vx",
      "  push.d 0.016666666666666666",
      "  mul.d.v",
      "  add.v.v",
      "  pop.v.v self.x",
      "  push.v self.y",
      "  push.v self.vy",
      "  push.d 0.016666666666666666",
      "  mul.d.v",
      "  add.v.v",
      "  pop.v.v self.y",
      "  push.v self.x",
      "  push.i 0",
      "  cmp.i.v lt",
      "  bt flipx",
      "  push.v self.x",
      "  push.i 1248",
      "  cmp.i.v gt",
      "  bf checky",
      "flipx:",
      "  push.v self.vx",
      "  neg.v",
      "  pop.v.v self.vx",
      "checky:",
      "  push.v self.y",
      "  push.i 0",
      "  cmp.i.v lt",
      "  bt flipy",
      "  push.v self.y",
      "  push.i 688",
      "  cmp.i.v gt",
      "  bf done",
      "flipy:",
      "  push.v self.vy",
      "  neg.v",
      "  pop.v.v self.vy",
      "done:",
      "  exit.i"]},
    {"name": "bc_Script_mover_draw", "arguments": 1, "asm": [
      "  push.v self.y",
      "  push.v self.x",
      "  push.i 0",
      "  conv.i.v",
      "  push.v arg.0",
      "  call.i draw_sprite 4",
      "  popz.v",
      "  exit.i"]}],
  "scripts": [
    {"name": "mover_init", "code": 0},
    {"name": "mover_step", "code": 1},
    {"name": "mover_draw", "code": 2}]
})";

// The packed game of --script, started by the runner in this process (no
// window of its own: the scene opens it afterwards).
class ScriptGame {
public:
    ScriptGame() : m_game(kScriptGame, "bench_sprite_scene", false, false)
    {
        m_init = PackedGame::Script("mover_init");
        m_step = PackedGame::Script("mover_step");
        m_draw = PackedGame::Script("mover_draw");
        if (!m_game.Error().empty())
            std::fprintf(stderr, "bench_sprite_scene: the scene's game: %s\n", m_game.Error().c_str());
        else if (!ok())
            std::fprintf(stderr, "bench_sprite_scene: the scene's game has no mover scripts\n");
    }
    ScriptGame(const ScriptGame&) = delete;
    ScriptGame& operator=(const ScriptGame&) = delete;

    bool ok() const { return m_game.Error().empty() && m_init && m_step && m_draw; }

    // Replaces the movers by `count` new instances, placed as MakeMovers
    // places them.
    void Make(int count)
    {
        for (CInstance* i : m_movers) Command_Destroy(i);
        m_movers.clear();
        Lcg rng;
        for (int n = 0; n < count; ++n) {
            CInstance* i = Command_Create(0, 0.0f, 0.0f);
            if (i == nullptr) break;
            RValue args[4];
            for (RValue& a : args) a = MakeUnsetValue();
            args[0] = Real(rng.Next() * (kWidth - kSprite));
            args[1] = Real(rng.Next() * (kHeight - kSprite));
            args[2] = Real((rng.Next() - 0.5) * 240.0);
            args[3] = Real((rng.Next() - 0.5) * 240.0);
            VM::Exec(m_init, i, i, nullptr, nullptr, 4, args, 0, nullptr);
            m_movers.push_back(i);
        }
    }
    void Step()
    {
        for (CInstance* i : m_movers) VM::Exec(m_step, i, i, nullptr, nullptr, 0, nullptr, 0, nullptr);
    }
    void Draw(int sprite)
    {
        RValue args[1] = {Real(sprite)};
        for (CInstance* i : m_movers) VM::Exec(m_draw, i, i, nullptr, nullptr, 1, args, 0, nullptr);
    }

private:
    PackedGame m_game;
    CCode* m_init = nullptr;
    CCode* m_step = nullptr;
    CCode* m_draw = nullptr;
    std::vector<CInstance*> m_movers;
};

struct Options {
    std::vector<int> counts = {5000, 12000, 13000};
    bool find60 = false;
    int warmup = 30;
    int frames = 120;
    bool script = false;
};

bool ParseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--find60") {
            options->find60 = true;
        } else if (arg == "--script") {
            options->script = true;
        } else if (arg == "--counts" && hasValue) {
            options->counts.clear();
            const std::string list = argv[++i];
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                const int n = std::atoi(list.substr(at, comma - at).c_str());
                if (n < 0 || n > 1000000) {
                    std::fprintf(stderr, "bench_sprite_scene: sprite count out of range in \"%s\"\n", list.c_str());
                    return false;
                }
                options->counts.push_back(n);
                at = comma + 1;
            }
        } else if ((arg == "--warmup" || arg == "--frames") && hasValue) {
            const int n = std::atoi(argv[++i]);
            if (n < 1 || n > 100000) {
                std::fprintf(stderr, "bench_sprite_scene: %s needs a frame count from 1 to 100000\n", arg.c_str());
                return false;
            }
            (arg == "--warmup" ? options->warmup : options->frames) = n;
        } else {
            std::fprintf(stderr,
                         "usage: bench_sprite_scene [--counts N,N,...] [--find60] [--warmup F] [--frames F] "
                         "[--script]\n");
            return false;
        }
    }
    return true;
}

struct Result {
    double medianMs = 0.0;
    double meanMs = 0.0;
    double cpuMs = 0.0;
    double mainMs = 0.0;
};

class Scene {
public:
    explicit Scene(bool script)
    {
        m_dbg = dbg_csol;
        m_rel = rel_csol;
        m_init = init_csol;
        dbg_csol = &g_dummyConsole;
        rel_csol = &g_dummyConsole;
        init_csol = &g_dummyConsole;
        // The game is started first: its start-up sets up the runner's
        // tables, which the scene then draws with.
        if (script) {
            m_game = std::make_unique<ScriptGame>();
            if (!m_game->ok()) return;
        }

        platform::WindowOptions window;
        window.width = kWidth;
        window.height = kHeight;
        window.title = "sprite scene";
        window.resizable = false;
        if (platform::OpenWindow(window)) {
            m_window = true;
        } else if (platform::OpenHeadless(kWidth, kHeight)) {
            std::fprintf(stderr, "bench_sprite_scene: no window could be opened: drawing into a headless pbuffer, "
                                 "nothing is presented\n");
        } else {
            std::fprintf(stderr, "bench_sprite_scene: neither a window nor a headless OpenGL context could be opened\n");
            return;
        }
        // As the runner does once its frames start.
        platform::HoldFreedMemoryForFrames();
        if (!qxgl::Load()) {
            std::fprintf(stderr, "bench_sprite_scene: the OpenGL context lacks entry points the runner needs\n");
            return;
        }
        g_DeviceWidth = g_ClientWidth = kWidth;
        g_DeviceHeight = g_ClientHeight = kHeight;
        if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0) || !g_GraphicsInitialised) {
            std::fprintf(stderr, "bench_sprite_scene: the graphics device could not be opened\n");
            return;
        }
        GR_D3D_Set_Texture_Interpolation(false);
        // Presented as soon as drawn: the swap interval stays 0.
        g_ForceSleepTiming = true;

        if (!m_game) InitZVLFunctions();
        int id = -1;
        if (!Code_Function_Find("draw_sprite", &id)) {
            std::fprintf(stderr, "bench_sprite_scene: draw_sprite is not in the function table\n");
            return;
        }
        Code_Function_GET_the_function(id, nullptr, &m_drawSprite, nullptr, nullptr);

        const std::vector<uint32_t> pixels = SoftDisc();
        const int texture = GR_Texture_Create_And_Fill(kSprite, kSprite, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                       static_cast<uint32_t>(pixels.size() * 4));
        m_entry = {0, 0, kSprite, kSprite, 0, 0, kSprite, kSprite, kSprite, kSprite, static_cast<int16_t>(texture)};
        Sprite_Init();
        m_sprite = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Data(m_sprite);
        sprite->m_width = kSprite;
        sprite->m_height = kSprite;
        sprite->m_radius = 23;
        sprite->m_numb = 1;
        sprite->m_frames.push_back(&m_entry);
        m_ok = m_drawSprite != nullptr;
    }
    ~Scene()
    {
        Sprite_Init();
        if (!m_game) FINALIZE_Code_Function();
        if (g_GraphicsInitialised) GR_D3D_End();
        if (platform::IsOpen()) {
            qxgl::Unload();
            platform::Close();
        }
        m_game.reset();
        dbg_csol = m_dbg;
        rel_csol = m_rel;
        init_csol = m_init;
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool ok() const { return m_ok; }
    bool window() const { return m_window; }

    // Warm-up frames, then timed ones: median and mean swap-to-swap time and
    // the process's CPU time per frame.
    Result Measure(int count, int warmup, int frames)
    {
        std::vector<Mover> movers = m_game ? std::vector<Mover>() : MakeMovers(count);
        if (m_game) m_game->Make(count);
        for (int i = 0; i < warmup; ++i) Frame(movers);
        std::vector<double> times;
        times.reserve(static_cast<size_t>(frames));
        const std::clock_t cpuStart = std::clock();
        const double mainStart = ThreadCpuMs();
        int64_t last = platform::MonotonicMicroseconds();
        const int64_t start = last;
        for (int i = 0; i < frames; ++i) {
            Frame(movers);
            const int64_t now = platform::MonotonicMicroseconds();
            times.push_back(static_cast<double>(now - last) / 1000.0);
            last = now;
        }
        const std::clock_t cpuEnd = std::clock();
        const double mainEnd = ThreadCpuMs();
        std::sort(times.begin(), times.end());
        Result r;
        const size_t n = times.size();
        r.medianMs = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
        r.meanMs = static_cast<double>(last - start) / 1000.0 / frames;
        r.cpuMs = 1000.0 * static_cast<double>(cpuEnd - cpuStart) / CLOCKS_PER_SEC / frames;
        r.mainMs = (mainEnd - mainStart) / frames;
        return r;
    }

private:
    // One frame as the shell runs it: the events, the view's bracket, the
    // device's frame, a clear, one draw_sprite call per sprite, present.
    void Frame(std::vector<Mover>& movers)
    {
        if (m_game) m_game->Step();
        Move(movers);
        platform::Event event;
        while (platform::PollEvent(&event)) {
        }
        g_glView.beginRender(false);
        GR_D3D_Start_Frame();
        GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
        GR_D3D_Set_View_Area(0, 0, kWidth, kHeight, 0);
        GR_Draw_Clear(0);
        if (m_game) m_game->Draw(m_sprite);
        RValue args[4] = {Real(m_sprite), Real(0), Real(0), Real(0)};
        RValue result = Real(0);
        for (const Mover& m : movers) {
            args[2].val = m.x;
            args[3].val = m.y;
            m_drawSprite(result, nullptr, nullptr, 4, args);
        }
        GR_D3D_Finish_Frame(true);
        g_glView.endRender(true);
    }

    std::unique_ptr<ScriptGame> m_game;
    bool m_ok = false;
    bool m_window = false;
    TRoutine m_drawSprite = nullptr;
    int m_sprite = -1;
    QXTPageEntry m_entry{};
    tagIConsole* m_dbg = nullptr;
    tagIConsole* m_rel = nullptr;
    tagIConsole* m_init = nullptr;
};

void Print(int count, const Result& r)
{
    std::printf("sprites %d frame_ms %.2f mean_ms %.2f cpu_ms %.2f main_ms %.2f\n", count, r.medianMs, r.meanMs,
                r.cpuMs, r.mainMs);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) return 2;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    Scene scene(options.script);
    if (!scene.ok()) return 1;
    std::printf("runner %s %dx%d%s\n", scene.window() ? "window" : "headless", kWidth, kHeight,
                options.script ? " script" : "");
    for (int count : options.counts) Print(count, scene.Measure(count, options.warmup, options.frames));
    if (options.find60) {
        // Halving steps of 100 sprites between a count that holds 60 fps
        // and one that does not.
        int lo = 0, hi = 2000;
        while (scene.Measure(hi, options.warmup, options.frames).medianMs <= kBudgetMs && hi < 1000000) {
            lo = hi;
            hi *= 2;
        }
        while (hi - lo > 100) {
            const int mid = (lo + hi) / 200 * 100;
            const Result r = scene.Measure(mid, options.warmup, options.frames);
            Print(mid, r);
            (r.medianMs <= kBudgetMs ? lo : hi) = mid;
        }
        std::printf("sprites_at_60fps %d\n", lo);
    }
    return 0;
}
