// Names every piece of lane code after the instruction set of the translation unit that compiles it.
//
// Each wide form of the lane code is compiled in a translation unit of its own with that instruction
// set's -m options (engine/CMakeLists.txt), and the same templates are compiled again for the x86-64
// baseline elsewhere. An inline function of two such units would be one symbol with two bodies, of which
// the linker keeps either, and a vector passed by value crosses between them by two different calling
// conventions. Tagged with the unit's instruction set, each unit's copies are symbols of their own: a
// wide form calls only code compiled for its own instruction set, whether inlined or not.
#pragma once

#if defined(__AVX512F__)
#define VLM_LANE_TARGET_NAME "avx512"
#elif defined(__AVX2__)
#define VLM_LANE_TARGET_NAME "avx2"
#elif defined(__SSE4_2__)
#define VLM_LANE_TARGET_NAME "sse42"
#else
#define VLM_LANE_TARGET_NAME "x86_64"
#endif

// On every function that takes, returns or computes lanes, and on the inline ones that a wide unit
// compiles besides (the oscillator lanes' loads and stores, the scalar tanh).
#define VLM_LANE_CODE __attribute__((abi_tag(VLM_LANE_TARGET_NAME)))
