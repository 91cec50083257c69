// Window backend (SDL2): shows the VGA's latest complete frame through its DAC at every host
// refresh, at the 4:3 aspect a CRT gave 320x200, letterboxed in a resizable window; Alt+Enter
// toggles fullscreen. The picture is scaled by the GPU through an SDL renderer, or, where the
// only renderer is a software rasterizer (a display without a GPU, as under Xvfb), by our own
// loop straight into the window's surface: a few hundred microseconds a frame where the
// rasterizer spends several milliseconds and wakes a thread on every core. Keys become make and break codes
// at the keyboard controller, and closing the window presses Esc. Runs on the process's main thread; the
// host's vsync paces only this loop, never the show.
#include "platform/host.h"
#include "platform/host_stop_guard.h"

#include "platform/keyboard_controller.h"
#include "platform/vga.h"

#include <SDL2/SDL.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Window {
  SDL_Window* window;
  SDL_Renderer* renderer;  // none when the picture is drawn into the window's surface
  SDL_Texture* texture;
  bool fullscreen;
  uint32_t serial;
  uint32_t wake_event;
  std::unique_ptr<VgaFrame> frame;
  std::unique_ptr<VgaFrame> shown;  // the picture on the window now
  uint32_t pixels[64000];
  std::vector<int> columns;  // the frame column of each surface column
};

Window win;

// The 4:3 picture scaled to the window's surface (nearest pixel), black bars around it.
void draw_into_surface(bool clear) {
  SDL_Surface* out = SDL_GetWindowSurface(win.window);
  if (!out || out->format->BytesPerPixel != 4) return;
  int w = out->w, h = out->w * 3 / 4;
  if (h > out->h) h = out->h, w = out->h * 4 / 3;
  int x0 = (out->w - w) / 2, y0 = (out->h - h) / 2;
  if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
  if (clear) SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
  std::vector<int>& column = win.columns;
  column.resize(size_t(w > 0 ? w : 0));
  for (int x = 0; x < w; x++) column[size_t(x)] = x * 320 / w;
  // The window's pixel format is XRGB or ARGB on every desktop; anything else is mapped.
  bool direct = out->format->Rmask == 0xFF0000 && out->format->Gmask == 0xFF00 && out->format->Bmask == 0xFF;
  const uint32_t* previous = nullptr;  // the surface row last scaled, and its frame row
  int previous_row = -1;
  for (int y = 0; y < h; y++) {
    int row = y * 200 / h;
    uint32_t* to =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + (y0 + y) * out->pitch) + x0;
    if (row == previous_row) {  // each frame row covers several surface rows: scale it once
      std::memcpy(to, previous, size_t(w) * 4);
      continue;
    }
    const uint32_t* from = win.pixels + row * 320;
    if (direct) {
      for (int x = 0; x < w; x++) to[x] = from[column[size_t(x)]];
    } else {
      for (int x = 0; x < w; x++) {
        uint32_t c = from[column[size_t(x)]];
        to[x] = SDL_MapRGB(out->format, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
      }
    }
    previous = to;
    previous_row = row;
  }
  if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
  SDL_UpdateWindowSurface(win.window);
}

// Converts a newly published frame through its DAC and presents it; returns false when the
// VGA has nothing newer, so an idle window costs nothing.
bool show_frame(bool force) {
  bool fresh = vga_host_latest_frame(win.frame.get(), win.serial);
  if (fresh) {
    win.serial = win.frame->serial;
    // The VGA hands over every refresh; a picture the window already shows costs nothing.
    const VgaFrame& f = *win.frame;
    const VgaFrame& s = *win.shown;
    fresh = f.mode != s.mode || std::memcmp(f.palette, s.palette, sizeof f.palette) != 0 ||
            std::memcmp(f.pixels, s.pixels, sizeof f.pixels) != 0;
  }
  if (fresh) {
    const VgaFrame& f = *win.frame;
    std::memcpy(win.shown.get(), &f, sizeof f);
    uint32_t colours[256];
    for (int i = 0; i < 256; i++) {
      uint32_t r = vga_dac_to_8bit(f.palette[i * 3]), g = vga_dac_to_8bit(f.palette[i * 3 + 1]),
               b = vga_dac_to_8bit(f.palette[i * 3 + 2]);
      colours[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    if (f.mode == 0x13) {
      for (int i = 0; i < 64000; i++) win.pixels[i] = colours[f.pixels[i]];
    } else {
      std::fill(win.pixels, win.pixels + 64000, 0xFF000000u);
    }
    if (win.texture) SDL_UpdateTexture(win.texture, nullptr, win.pixels, 320 * 4);
  }
  if (!fresh && !force) return false;
  if (!win.renderer) {
    draw_into_surface(force);
    return true;
  }
  SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
  SDL_RenderClear(win.renderer);
  SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
  SDL_RenderPresent(win.renderer);
  return true;
}

void press(uint8_t code) { keyboard_host_push(code); }

// SDL's own software renderer, or a GL whose renderer string names a software rasterizer.
bool renderer_is_software(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) return true;
  if (!SDL_GL_GetCurrentContext()) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get ? get(0x1F01) : nullptr;  // GL_RENDERER
  if (!name) return false;
  const char* text = reinterpret_cast<const char*>(name);
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (std::strstr(text, soft)) return true;
  return false;
}

void handle(const SDL_Event& e, HostState* state) {
  switch (e.type) {
    case SDL_QUIT:
      state->interrupted.store(1);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      bool down = e.type == SDL_KEYDOWN;
      if (down && e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
        win.fullscreen = !win.fullscreen;
        SDL_SetWindowFullscreen(win.window, win.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        break;
      }
      if (e.key.repeat) break;  // the typematic repeat of a real keyboard is not modelled
      int code = host_scan_code(e.key.keysym.scancode);
      if (down && code == 0x01) host_stop_guard_arm();  // Esc ends the show
      if (code) press(uint8_t(down ? code : code | 0x80));
      break;
    }
    default:
      break;
  }
}

}  // namespace

int host_window_open() {
  // Without a display server SDL would probe (and complain on the terminal) before falling
  // back to an invisible driver.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return 0;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
  }
  win.window = SDL_CreateWindow("demo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                SDL_WINDOW_RESIZABLE);
  if (!win.window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
  }
  const char* draw = std::getenv("DEMO_WINDOW_DRAW");
  bool cpu = draw && std::strcmp(draw, "cpu") == 0;
  bool gpu = draw && std::strcmp(draw, "gpu") == 0;
  if (!cpu) {
    win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!win.renderer) win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    if (win.renderer && !gpu && renderer_is_software(win.renderer)) {
      // A window that had a renderer keeps its GL set-up: draw into a fresh one, through the
      // display's own framebuffer rather than a texture of that same rasterizer.
      SDL_DestroyRenderer(win.renderer);
      win.renderer = nullptr;
      SDL_DestroyWindow(win.window);
      win.window = SDL_CreateWindow("demo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                    SDL_WINDOW_RESIZABLE);
    }
  }
  if (!win.renderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!win.window || (!win.renderer && !SDL_GetWindowSurface(win.window))) {
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    if (win.window) SDL_DestroyWindow(win.window);
    win.renderer = nullptr;
    win.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
  }
  if (win.renderer) {
    // 320x200 stretched to 4:3, with bars where the window has another shape.
    SDL_RenderSetLogicalSize(win.renderer, 1280, 960);
    win.texture =
        SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
  }
  win.frame = std::make_unique<VgaFrame>();
  win.shown = std::make_unique<VgaFrame>();
  win.shown->mode = 3;
  win.serial = 0;
  std::fill(win.pixels, win.pixels + 64000, 0xFF000000u);
  if (win.texture) SDL_UpdateTexture(win.texture, nullptr, win.pixels, 320 * 4);
  win.wake_event = SDL_RegisterEvents(1);
  SDL_ShowCursor(SDL_DISABLE);  // the show takes no mouse input
  return 1;
}

void host_window_loop(HostState* state) {
  bool redraw = true;
  while (!state->show_done.load()) {
    SDL_Event e;
    // Wake for input at once; otherwise look for a new frame a few times per display frame.
    if (SDL_WaitEventTimeout(&e, 4)) {
      do {
        if (e.type == SDL_WINDOWEVENT) redraw = true;
        handle(e, state);
      } while (SDL_PollEvent(&e));
    }
    host_forward_interrupt(state);
    if (show_frame(redraw)) redraw = false;
  }
}

void host_window_wake() {
  SDL_Event e{};
  e.type = win.wake_event;
  SDL_PushEvent(&e);
}

void host_window_close() {
  if (win.texture) SDL_DestroyTexture(win.texture);
  if (win.renderer) SDL_DestroyRenderer(win.renderer);
  if (win.window) SDL_DestroyWindow(win.window);
  win.texture = nullptr;
  win.renderer = nullptr;
  win.frame.reset();
  win.shown.reset();
  win.window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void host_quit() { SDL_Quit(); }
