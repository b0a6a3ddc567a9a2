#pragma once
// The picture of a frame on the desktop's clipboard: the Edit menu's copy and the preview's
// copy both render the frame through the video worker and hand the image over here.
namespace Render {

// The request key of the clipboard's copies: an edit gives a copy in progress up
// (AbandonableRequests), the user can ask for it again, while the export's frames (key 3)
// are never given up.
inline constexpr int kCopyRequestKey = 4;

// Renders the frame of the current scene and puts it on the clipboard: opaque (the
// background filled) or with its alpha. Nothing without a render service or a scene. The
// render runs on the video worker; the image reaches the clipboard on the UI thread. An edit
// made while the frame is drawn does not wait for it: it gives the copy up, the log and the
// main window's footer tell the user that the copy was given up and can be made again, and
// the clipboard keeps what it held.
inline constexpr const char* kCopyGivenUpText =
    "画像のコピーは編集のため中断されました。もう一度コピーしてください";
void copyFrameToClipboard(int frame, bool withAlpha);

}  // namespace Render
