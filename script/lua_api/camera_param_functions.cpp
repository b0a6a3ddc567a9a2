/*
 * Copies the eleven numbers of the governing camera between its record and a Lua table, one
 * function for each direction. Both go through a plain array of doubles: the record is touched
 * only inside hostCall, the Lua table only outside it. The lambda reports through a flag whether a
 * camera was found, and the Lua error is raised after hostCall has returned.
 */
#include "script/lua_api/camera_param_functions.h"

#include "edit/camera_view.h"
#include "effect/effect_context.h"
#include "render/control_state.h"
#include "script/lua_api/host_support.h"

namespace Plugin::LuaApi {

namespace {

constexpr int kFieldCount = 11;
// A key's place here is its index in `numbers`, so a reorder must be matched in readCamera and
// writeCamera.
constexpr const char* kFields[kFieldCount] = {"x",  "y",  "z",  "tx", "ty", "tz",
                                              "ux", "uy", "uz", "rz", "d"};

// The camera record of the camera control that governs the running object, or null.
Edit::CameraView* governingCamera() {
  const Effect::EffectContext& context = currentScriptInstance()->getRenderVideoTarget();
  Render::CameraControlState* control =
      Render::published<Render::CameraControlState>(context.outputView.cameraControl);
  return control ? &control->camera : nullptr;
}

// The numbers of a camera record in the order of kFields, as a script sees them.
void readCamera(const Edit::CameraView& camera, double (&numbers)[kFieldCount]) {
  for (int axis = 0; axis < 3; ++axis) {
    numbers[axis] = camera.eye[axis];
    numbers[3 + axis] = camera.target[axis];
    numbers[6 + axis] = -camera.extra[axis];
  }
  // extra[3] has no key: reading skips it and writing leaves it as it was.
  numbers[9] = camera.extra[4];
  numbers[10] = camera.extra[5];
}

// The inverse of readCamera, up's sign included: uy = 1 is stored as extra[1] = -1.
void writeCamera(Edit::CameraView& camera, const double (&numbers)[kFieldCount]) {
  for (int axis = 0; axis < 3; ++axis) {
    camera.eye[axis] = static_cast<float>(numbers[axis]);
    camera.target[axis] = static_cast<float>(numbers[3 + axis]);
    camera.extra[axis] = static_cast<float>(-numbers[6 + axis]);
  }
  camera.extra[4] = static_cast<float>(numbers[9]);
  camera.extra[5] = static_cast<float>(numbers[10]);
}

}  // namespace

int getCameraParam(lua_State* state) {
  double numbers[kFieldCount] = {};
  bool governed = false;
  hostCall(state, [&] {
    if (const Edit::CameraView* camera = governingCamera()) {
      readCamera(*camera, numbers);
      governed = true;
    }
    return 0;
  });
  if (!governed) return api().luaL_error(state, "no camera control");
  api().lua_createtable(state, 0, kFieldCount);
  for (int field = 0; field < kFieldCount; ++field) {
    api().lua_pushstring(state, kFields[field]);
    api().lua_pushnumber(state, numbers[field]);
    // Pops key and value, which leaves the table on top as the one result.
    api().lua_rawset(state, -3);
  }
  return 1;
}

int setCameraParam(lua_State* state) {
  // The fields are read first, raw: the script's table runs none of its metamethods.
  api().luaL_checktype(state, 2, LUA_TTABLE);
  double numbers[kFieldCount] = {};
  for (int field = 0; field < kFieldCount; ++field) {
    api().lua_pushstring(state, kFields[field]);
    api().lua_rawget(state, 2);
    // lua_tonumber raises no error: the string "12" gives 12, a non-numeric value 0.
    numbers[field] = toFloat(api().lua_tonumber(state, -1));
    api().lua_settop(state, -2);
  }
  bool governed = false;
  hostCall(state, [&] {
    if (Edit::CameraView* camera = governingCamera()) {
      // All eleven are overwritten, so a table holding just x also zeroes the target and up.
      writeCamera(*camera, numbers);
      governed = true;
    }
    return 0;
  });
  if (!governed) return api().luaL_error(state, "no camera control");
  return 0;
}

}  // namespace Plugin::LuaApi
