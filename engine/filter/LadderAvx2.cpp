// Four-wide AVX2 form of the ladder's stage iterations, with the same operations in the same order as the
// scalar form, so both agree bit for bit. This file alone is compiled with -mavx2 (never FMA;
// engine/CMakeLists.txt): its vectors never leave functions compiled for AVX2, and only doubles and
// pointers cross its interface.
#include "engine/filter/FastTanh.h"
#include "engine/filter/LadderStages.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace vlm::dsp {

namespace {

// FastTanh of four values in one register: the lanes form, compiled here for AVX2.
inline __m256d FastTanh4(__m256d x) noexcept {
  return FastTanh<Lanes4>(x);
}

} // namespace

void FastTanhAvx2x4(const double* in, double* out) noexcept {
  _mm256_storeu_pd(out, FastTanh4(_mm256_loadu_pd(in)));
}

double LadderIterateAvx2(double* stage, double x, double k, double h, int n) noexcept {
  __m256d s = _mm256_load_pd(stage);
  const __m256d hv = _mm256_set1_pd(h);
  for (int i = 0; i < n; ++i) {
    const double s3 =
        _mm_cvtsd_f64(_mm_unpackhi_pd(_mm256_extractf128_pd(s, 1), _mm256_extractf128_pd(s, 1)));
    const double tu = FastTanh(x - k * s3);
    // tanh of every stage state, and the stage inputs: [tanh u, tanh s0, tanh s1, tanh s2].
    const __m256d ts = FastTanh4(s);
    const __m256d tin =
        _mm256_blend_pd(_mm256_permute4x64_pd(ts, _MM_SHUFFLE(2, 1, 0, 0)), _mm256_set1_pd(tu), 0x1);
    s = _mm256_add_pd(s, _mm256_mul_pd(hv, _mm256_sub_pd(tin, ts)));
  }
  _mm256_store_pd(stage, s);
  return stage[3];
}

#else

namespace vlm::dsp {

void FastTanhAvx2x4(const double* in, double* out) noexcept {
  for (int i = 0; i < 4; ++i)
    out[i] = FastTanh(in[i]);
}

double LadderIterateAvx2(double* stage, double x, double k, double h, int n) noexcept {
  return LadderIterateScalar(stage, x, k, h, n);
}

#endif

} // namespace vlm::dsp
