// Precompiled for the test programs on top of their layer's headers: the test framework
// and its mocking library, which every test source includes.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
