// What the C++ part of an interface function may end with, on both engines: a host failure
// of any type fails the run with a readable text, and a Lua error raised inside the work
// (LuaJIT unwinds it through the C++ frames as an exception of its own) still reaches the
// script's protected call.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "lua_test_support.h"
#include "script/lua_api/host_support.h"

namespace {

int throwsNumber(lua_State* state) {
  return Plugin::LuaApi::hostCall(state, []() -> int { throw 42; });
}

int throwsText(lua_State* state) {
  return Plugin::LuaApi::hostCall(state, []() -> int { throw std::runtime_error("host broke"); });
}

int raisesInside(lua_State* state) {
  return Plugin::LuaApi::hostCall(
      state, [state] { return Plugin::LuaApi::api().luaL_error(state, "raised inside"); });
}

class HostCallTest : public ::testing::TestWithParam<const char*> {
 protected:
  HostCallTest() : engine(TestSupport::makeEngine(GetParam())) {}

  // What a run of `script` ends with, `probe` being the function.
  std::string outcome(lua_CFunction probe, const std::string& script) {
    auto run = fixture.instance(*engine);
    TestSupport::setGlobalFunction(*engine, *run, "probe", probe);
    return TestSupport::outcomeOf([&] {
      run->executeEffect(script);
      return run->scriptText;
    });
  }

  std::unique_ptr<Plugin::LuaBase> engine;
  TestSupport::ScriptFixture fixture;
};

INSTANTIATE_TEST_SUITE_P(Engines, HostCallTest, ::testing::Values("lua", "luaJIT"));

TEST_P(HostCallTest, WhatTheWorkEndsWithReachesTheRunOrTheScript) {
  struct Case {
    lua_CFunction probe;
    const char* script;
    const char* expected;  // a part of the outcome
  };
  const Case cases[] = {
      {throwsNumber, "probe() mes(string.rep('z', 3))", "failed: unexpected host failure."},
      {throwsNumber, "probe() mes(string.rep('z', 3))", "exception of type int"},
      {throwsText, "probe() mes(string.rep('z', 3))", "failed: host broke"},
      {raisesInside, "local ok, e = pcall(probe) mes(tostring(ok) .. ' ' .. e)",
       "false raised inside"},
      {raisesInside, "probe() mes(string.rep('z', 3))", "raised inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string ended = outcome(c.probe, c.script);
    EXPECT_NE(ended.find(c.expected), std::string::npos) << ended;
    EXPECT_EQ(ended.find("zzz"), std::string::npos) << ended;
    EXPECT_EQ(fixture.run(*engine, "mes('next')"), "next");
  }
}

}  // namespace
