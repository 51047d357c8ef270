// Precompiled header of the test binaries: the program's common Qt headers plus the test frameworks.
#pragma once
#include "../src/pch.h"
#ifdef __cplusplus
#include <gtest/gtest.h>
#include <QtTest/QTest>
#include <QtTest/QSignalSpy>
#endif
