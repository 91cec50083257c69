// The scene kit: what the scenes' set-up, frame and end steps do the same way, written once.
// Opening a scene, scene time in milliseconds and seconds, once-only cues, looped ambiences with
// their fades, releasing samples, textures rendered tile by tile, the sprite sheet with its
// colours, a copy of the frame redrawn through a camera, blank caption timelines and the caption
// clock, the snapshot taken once, and showing a frame. Every call degrades as the scenes do: a
// sample, picture or texture that could not be had is simply skipped.
// Leans on the scene services (scenes/scene_services.h), the sample interface, the palette,
// images, captions and the engine's textures. Main line only.
#pragma once

#include <cstdint>

#include "audio/samples.h"
#include "engine/procedural.h"
#include "engine/texture.h"

struct Camera;
struct CaptionScript;
struct Image;

// ---- Opening and time ----

// clear_screen(0), present_frame, then scene_begin_common with the scene's seed.
void scene_open(uint32_t seed);
// Milliseconds of elapsed ticks (integer, truncating), and seconds as a double.
uint32_t scene_ms(uint32_t elapsed);
double scene_seconds(uint32_t elapsed);

// ---- Cues ----

// 1 the first time it is asked (setting the cue word), 0 ever after until the word is cleared.
int scene_cue(int* cue);
// When a sample is loaded: sound_play it (once, full volume).
void scene_play(SampleId id);
// When loaded: stop every voice of it, free it, and forget it (-1). Harmless when not loaded.
void scene_release(SampleId* id);

// A looped ambience: it starts silent with SOUND_FLAG_LOOP | SOUND_FLAG_NOSTEAL and fades in,
// and later fades to 0 (which stops it). Both cue words are set even when the sample is missing.
struct SceneLoop {
  SampleId id;  // negative when not loaded
  int started;  // the start cue
  int fading;   // the fade-out cue
};

// sound_load the file and clear both cues.
void scene_loop_load(SceneLoop* loop, const char* path);
// Once: play silent and looping, then fade to volume over ms.
void scene_loop_start(SceneLoop* loop, int volume, uint32_t ms);
// Once: fade to 0 over ms.
void scene_loop_fade_out(SceneLoop* loop, uint32_t ms);
// The usual course: start on the first frame, fade out on the first frame of phase 2.
void scene_loop_frame(SceneLoop* loop, uint32_t phase, int volume, uint32_t in_ms, uint32_t out_ms);
void scene_loop_release(SceneLoop* loop);

// ---- Pictures ----

// texture_create, then when created render_into_texture with draw and texture_set_wrap.
// Returns the created flag (1, or 0 when out of memory: the texture stays empty).
int scene_texture(Texture* texture, int32_t width, int32_t height, TileDraw draw, uint32_t wrap,
                  int32_t border);
// The shared sprite sheet (scenes/sprite_sheet.h): "images\choc.pal" entries 160..239 into
// palette, then "images\choc.raw" (256 x 32) into sheet. Returns the sheet's loaded flag.
int scene_load_sprite_sheet(Image* sheet, uint8_t* palette);
// One named cell of the sheet (a SheetCellName) with its top-left corner at (x, y), its key
// colour 0 left out, clipped to the screen.
void scene_draw_cell(const Image* sheet, int cell, int x, int y);

// A heap copy of the back buffer wrapped as a 320 x 200 texture, to redraw the finished frame
// through a camera (a shake, a zoom, a turn). Without the block the redraw is skipped.
struct SceneFrameCopy {
  uint8_t* pixels;  // 64000 bytes, or none
  Texture texture;  // wraps pixels; its wrap mode is set even without them
};

void scene_frame_copy_open(SceneFrameCopy* copy, uint32_t wrap);
// 1 when the copy exists: the back buffer copied into it and drawn back opaque through camera.
int scene_frame_copy_redraw(SceneFrameCopy* copy, const Camera* camera);
void scene_frame_copy_close(SceneFrameCopy* copy);

// ---- Captions as timelines ----

// caption_prepare of count lines of blanks (lengths[i] spaces each, '|' between them).
void scene_timeline(CaptionScript* script, const int* lengths, int count);

// Where a scene's caption stands at an elapsed tick when the caption starts at origin.
struct SceneCaptionTime {
  uint32_t t;  // caption ticks: elapsed - origin, 0 before the origin
  int line;    // caption_line_at(t), or line_before before the origin
};

SceneCaptionTime scene_caption_time(const CaptionScript* script, uint32_t elapsed, uint32_t origin,
                                    int line_before);
// From the origin on: caption_draw in subtitle mode (automatic y) at elapsed - origin.
void scene_subtitle(CaptionScript* script, uint32_t elapsed, uint32_t origin);

// ---- Showing the frame ----

// Once per scene run: snapshot_save(slot) (call it after presenting).
void scene_snapshot_once(int* taken, int slot);
// set_scene_palette(palette, level, fade_level(phase, permille)), then present_frame.
void scene_show(const uint8_t* palette, int level, uint32_t phase, uint32_t permille);

// ---- Scenes not drawn yet ----

// Their steps: nothing to set up or release, every frame black. The sequence keeps its timing.
// Black frames drawn so far, so a harness can tell a scene not drawn yet from a broken one.
extern uint32_t scene_unbuilt_frames;
void scene_unbuilt_begin();
void scene_unbuilt_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene_unbuilt_end();
