// The browser's half of the kit (kit.js), as the C++ half calls it. Ids
// name the elements and bitmaps kit.js keeps; texts are UTF-8.
#pragma once

#include <cstdint>

extern "C" {

int kit_form_create();
void kit_form_set_client_size(int form, int width, int height);
void kit_form_set_caption(int form, const char* caption);
void kit_form_set_font(int form, const char* family, int size, const char* colour);
void kit_form_show(int form);
void kit_form_destroy(int form);

// kind: a ControlKind.
int kit_control_create(int form, int kind);
void kit_control_destroy(int control);
// A width or height below 0: the content's own.
void kit_control_set_bounds(int control, int left, int top, int width, int height);
// The element's size now, as width * 65536 + height.
int kit_control_measure(int control);
void kit_control_set_visible(int control, int on);
// which: a ControlText.
void kit_control_set_text(int control, int which, const char* text);
void kit_control_set_tab(int control, int order, int stop);
void kit_control_set_caption(int control, const char* text);
void kit_control_set_font(int control, const char* family, int size, const char* colour);
void kit_control_set_read_only(int control, int on);
// halign, valign: 0 start, 1 centre, 2 end.
void kit_label_set_align(int control, int halign, int valign, int transparent);
void kit_image_show(int control, int bitmap, int width, int height, int mask);
void kit_button_set_glyph(int control, int bitmap);

int kit_bitmap_prepared(const char* name, int width, int height);
int kit_bitmap_blank(int width, int height);
// 0xAARRGGBB pixels, premultiplied where `alpha`; opaque otherwise.
int kit_bitmap_pixels(const uint32_t* pixels, int width, int height, int alpha);
// Returns the bitmap the target is after the copy.
int kit_bitmap_copy(int to, int dx, int dy, int dw, int dh, int from, int sx, int sy, int sw,
                    int sh);

void kit_tell(const char* text);
void kit_set_title(const char* title);
void kit_box(const char* text, const char* caption, int error);
// Returns once the player has closed it (Asyncify).
int kit_notice(const char* text, const char* caption);
double kit_device_pixel_ratio();
// The browser window's inner size in device pixels, as width * 65536 + height.
int kit_room();
// The caption's height above the window, in device pixels.
int kit_caption_height();
}

enum class ControlKind : int { Image, Label, Button, BitBtn, Edit, Memo };
enum class ControlText : int { Name, Hint, SpokenName, SpokenDescription };
