// The scene kit (see scene_kit.h): the steps every scene repeats, each one written once.
#include "scenes/scene_kit.h"

#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/present.h"
#include "scenes/scene_services.h"
#include "engine/camera.h"
#include "gfx/caption.h"
#include "gfx/draw.h"
#include "gfx/image.h"
#include "gfx/palette.h"
#include "scenes/sprite_sheet.h"

// Scenes call this first in their begin step, so an emptied frame is on screen before their
// loading starts.
void scene_open(uint32_t seed) {
  clear_screen(0);
  present_frame();
  scene_begin_common(seed);
}

uint32_t scene_ms(uint32_t elapsed) { return ticks_to_ms(0, elapsed); }

double scene_seconds(uint32_t elapsed) { return elapsed / double(CLOCK_TICKS_PER_SECOND); }

// A one-shot latch: the first call sets the flag and returns 1, later calls return 0 until the
// owner zeroes the flag, as the scenes' begin steps do.
int scene_cue(int* cue) {
  if (*cue) return 0;
  *cue = 1;
  return 1;
}

void scene_play(SampleId id) {
  if (id >= 0) sound_play(id);
}

// A negative id means no sound. Writing -1 back makes a second release do nothing and keeps
// scene_play from using a freed sample.
void scene_release(SampleId* id) {
  if (*id < 0) return;
  sound_stop(*id);
  sound_free(*id);
  *id = -1;
}

void scene_loop_load(SceneLoop* loop, const char* path) {
  loop->id = sound_load(path);
  loop->started = 0;
  loop->fading = 0;
}

void scene_loop_start(SceneLoop* loop, int volume, uint32_t ms) {
  // The cue is tested first, so it is spent even when the load failed. The loop starts at volume 0
  // and the fade brings it up.
  if (!scene_cue(&loop->started) || loop->id < 0) return;
  sound_play_ex(loop->id, SOUND_FLAG_LOOP | SOUND_FLAG_NOSTEAL, 0);
  sound_fade_to(loop->id, volume, ms);
}

void scene_loop_fade_out(SceneLoop* loop, uint32_t ms) {
  if (!scene_cue(&loop->fading) || loop->id < 0) return;
  sound_fade_to(loop->id, 0, ms);
}

// Meant to be called every frame: the two cues keep the loop and its fades from starting again.
void scene_loop_frame(SceneLoop* loop, uint32_t phase, int volume, uint32_t in_ms, uint32_t out_ms) {
  scene_loop_start(loop, volume, in_ms);
  if (phase == 2) scene_loop_fade_out(loop, out_ms);
}

void scene_loop_release(SceneLoop* loop) { scene_release(&loop->id); }

int scene_texture(Texture* texture, int32_t width, int32_t height, TileDraw draw, uint32_t wrap,
                  int32_t border) {
  // Nonzero means failure: nothing is drawn and the caller gets 0, which it must keep to know
  // whether to draw or free the texture.
  if (texture_create(texture, width, height) != 0) return 0;
  render_into_texture(texture, draw);
  texture_set_wrap(texture, wrap, border);
  return 1;
}

int scene_load_sprite_sheet(Image* sheet, uint8_t* palette) {
  // The colours go into the caller's palette, so anything derived from them, such as scene 9's
  // dimmed copies, must be built afterwards.
  load_palette_file("images\\choc.pal", palette, SHEET_FIRST_COLOUR, SHEET_LAST_COLOUR);
  return image_load(sheet, "images\\choc.raw", SHEET_WIDTH, SHEET_HEIGHT) == 0;
}

void scene_draw_cell(const Image* sheet, int cell, int x, int y) {
  if (cell < 0 || cell >= SHEET_CELL_COUNT) return;
  const SheetCell& c = SHEET_CELLS[cell];
  blit_image_region_keyed(sheet, c.x, c.y, c.width, c.height, x, y, 0);
}

void scene_frame_copy_open(SceneFrameCopy* copy, uint32_t wrap) {
  copy->texture = Texture{};
  copy->pixels = static_cast<uint8_t*>(std::malloc(SCREEN_BYTES));
  if (copy->pixels) texture_wrap_pixels(&copy->texture, copy->pixels, SCREEN_WIDTH, SCREEN_HEIGHT);
  texture_set_wrap(&copy->texture, wrap, 0);
}

int scene_frame_copy_redraw(SceneFrameCopy* copy, const Camera* camera) {
  if (!copy->pixels) return 0;
  // The rotozoom writes the back buffer, so it needs a separate source or it would read pixels it
  // had already replaced.
  std::memcpy(copy->pixels, back_buffer, SCREEN_BYTES);
  draw_texture_rotozoom(camera, &copy->texture, 256, -1);
  return 1;
}

void scene_frame_copy_close(SceneFrameCopy* copy) {
  texture_free(&copy->texture);  // wrapped pixels stay the kit's to free
  std::free(copy->pixels);
  copy->pixels = nullptr;
}

// Lengths {3, 2} give three spaces, '|', two spaces. Both bounds keep one byte for the terminator,
// so an overlong timeline is cut short.
void scene_timeline(CaptionScript* script, const int* lengths, int count) {
  char text[CAPTION_STORE_BYTES];
  int n = 0;
  for (int i = 0; i < count; i++) {
    if (i > 0 && n < CAPTION_STORE_BYTES - 1) text[n++] = '|';
    for (int k = 0; k < lengths[i] && n < CAPTION_STORE_BYTES - 1; k++) text[n++] = ' ';
  }
  text[n] = 0;
  caption_prepare(script, text);
}

SceneCaptionTime scene_caption_time(const CaptionScript* script, uint32_t elapsed, uint32_t origin,
                                    int line_before) {
  // Without this test the unsigned subtraction would wrap. With origin 175, tick 174 gives time 0
  // and line_before, tick 200 gives time 25.
  if (elapsed < origin) return {0, line_before};
  uint32_t t = elapsed - origin;
  return {t, caption_line_at(script, t)};
}

void scene_subtitle(CaptionScript* script, uint32_t elapsed, uint32_t origin) {
  if (elapsed >= origin) caption_draw(script, elapsed - origin, 0, 0, -1, 0, 0);
}

void scene_snapshot_once(int* taken, int slot) {
  if (scene_cue(taken)) snapshot_save(slot);
}

// Comes after all drawing, since it presents the frame.
void scene_show(const uint8_t* palette, int level, uint32_t phase, uint32_t permille) {
  set_scene_palette(palette, level, fade_level(int(phase), permille));
  present_frame();
}

uint32_t scene_unbuilt_frames;

void scene_unbuilt_begin() {}

void scene_unbuilt_frame(uint32_t, uint32_t, uint32_t) {
  scene_unbuilt_frames++;
  clear_screen(0);
  present_frame();
}

void scene_unbuilt_end() {}
