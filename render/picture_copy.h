#pragma once
// The picture of a frame on the desktop's clipboard: the Edit menu's copy and the preview's
// copy both render the frame through the video worker and hand the image over here.
namespace Render {

// The request key of the renders whose picture leaves the program (export and clipboard).
inline constexpr int kCopyRequestKey = 3;

// Renders the frame of the current scene and puts it on the clipboard: opaque (the
// background filled) or with its alpha. Nothing without a render service or a scene. The
// render runs on the video worker; the image reaches the clipboard on the UI thread.
void copyFrameToClipboard(int frame, bool withAlpha);

}  // namespace Render
