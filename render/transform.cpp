/*
 * Builds the matrices that carry an object from its own space to clip space. An output view's
 * numbers become a Transform, whose matrix is joined with a published group's world matrix; the
 * view side comes from a published camera, else the group, else a perspective computed from the
 * target's size. Nothing is cached, so results combined by a caller agree only while those states
 * stay unchanged.
 */
#include "render/transform.h"

#include "gpu/render_buffer.h"
#include "render/control_state.h"

namespace Render {

Transform Transform::of(const Effect::OutputView& view) {
  // Filled by position, and all are floats: reordering the fields of Transform would still compile
  // but mix up the values.
  return {view.x,      view.y,      view.z,      view.rotationX, view.rotationY, view.rotationZ,
          view.scaleX, view.scaleY, view.scaleZ, view.centerX,   view.centerY,   view.centerZ};
}

XMath::Matrix Transform::getAnchorMatrix() const {
  const XMath::Matrix scaled = XMath::scaling(scaleX, scaleY, scaleZ);
  const XMath::Matrix turnedZ = XMath::multiply(scaled, XMath::rotationZ(XMath::toRadians(rotationZ)));
  const XMath::Matrix turnedY = XMath::multiply(turnedZ, XMath::rotationY(XMath::toRadians(rotationY)));
  return XMath::multiply(turnedY, XMath::rotationX(XMath::toRadians(rotationX)));
}

XMath::Matrix Transform::getMatrix() const {
  using namespace XMath;
  // The centre is the pivot and lands on the position: with centre x 10, scale 2 and position x
  // 100, unrotated, x = 10 goes to 100 and x = 15 to 110.
  return multiply(multiply(translation(-centerX, -centerY, -centerZ), getAnchorMatrix()),
                  translation(positionX, positionY, positionZ));
}

XMath::Matrix getDefaultView(const Effect::OutputView& view, unsigned width, unsigned height) {
  using namespace XMath;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const Matrix a = translation(-view.x, -view.y, 1024.0f);
  Matrix p;
  p.m[0][0] = 2048.0f / w;
  p.m[1][1] = -2048.0f / h;
  p.m[2][3] = 1.0f;
  p.m[3][2] = 51.2f;
  // Undoes, after the perspective divide, the shift from centring the eye on the object: at width
  // 1920 and view.x 100, x = 960 on z = 0 gives 1720/1920 + 200/1920 = 1, the right edge.
  const Matrix b = translation(2.0f * view.x / w, -2.0f * view.y / h, 0.0f);
  return multiply(multiply(a, p), b);
}

XMath::Matrix getViewMatrix(const Effect::OutputView& view) {
  if (const CameraControlState* camera = published<CameraControlState>(view.cameraControl))
    return camera->viewProjection;
  if (const GroupControlState* group = published<GroupControlState>(view.groupControl))
    return group->viewMatrix;
  const unsigned width = view.target ? static_cast<unsigned>(view.target->width()) : 0u;
  const unsigned height = view.target ? static_cast<unsigned>(view.target->height()) : 0u;
  return getDefaultView(view, width, height);
}

XMath::Matrix getObjectMatrix(const Effect::OutputView& view) {
  const XMath::Matrix own = Transform::of(view).getMatrix();
  if (const GroupControlState* group = published<GroupControlState>(view.groupControl))
    return XMath::multiply(own, group->worldMatrix);
  return own;
}

XMath::Matrix getDrawnObjectMatrix(const Effect::OutputView& view) {
  const XMath::Matrix world = getObjectMatrix(view);
  const CameraControlState* camera = published<CameraControlState>(view.cameraControl);
  if (!camera || view.billboard != 3) return world;
  const auto& eye = camera->camera.eye;
  const XMath::Matrix look = XMath::lookToLH(XMath::Vector{0.0f, 0.0f, 0.0f, 1.0f},
                                             XMath::Vector{eye[0], eye[1], eye[2], 0.0f},
                                             XMath::Vector{0.0f, 1.0f, 0.0f, 0.0f});
  // The inverse turns local +z towards the eye vector; as the left factor it acts before the
  // object's own centre, scale and rotation.
  return XMath::multiply(XMath::inverse(look), world);
}

XMath::Matrix getViewProjectionMatrix(const Effect::OutputView& view) {
  const CameraControlState* camera = published<CameraControlState>(view.cameraControl);
  const GroupControlState* group = published<GroupControlState>(view.groupControl);
  if (camera && group) return XMath::multiply(group->worldMatrix, camera->viewProjection);
  if (camera) return camera->viewProjection;
  if (group) return XMath::multiply(group->worldMatrix, group->viewMatrix);
  // Without this shift an object at z = 512 would be drawn at 1024/1536 of its size.
  return XMath::multiply(XMath::translation(0.0f, 0.0f, -view.z), getViewMatrix(view));
}

XMath::Matrix getWorldViewMatrix(const Effect::OutputView& view) {
  return XMath::multiply(getObjectMatrix(view), getViewMatrix(view));
}

}  // namespace Render
