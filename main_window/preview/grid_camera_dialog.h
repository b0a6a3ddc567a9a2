#pragma once
// The dialog of the camera-control grid that the preview draws: the distance between its
// lines and how far it reaches.
namespace Dialog {

class GridCameraDialog {
 public:
  static constexpr const char* kTitle = "グリッド(カメラ制御)の設定";
  static constexpr double kMinimumStep = 1.0;
  static constexpr double kMaximumStep = 10000.0;
  static constexpr double kMinimumRange = 10.0;
  static constexpr double kMaximumRange = 100000.0;

  // Shows the two fields preset to the values; true with both written back on OK, false
  // with both unchanged on Cancel.
  bool open(float& step, float& range);
};

}  // namespace Dialog
