// The tests' own lane-form drivers: each wide form of a test template is a function with its instruction
// set as an attribute, calling the always-inlined lane templates. (The engine compiles its wide forms in
// translation units of their own instead; see engine/util/LaneTarget.h.)
#pragma once

#include "engine/voice/VoiceLanesRender.h"

#define VLM_TARGET_SSE42 __attribute__((target("sse4.2")))
// The same for AVX2. A test driver built with this attribute may only run where the CPU reports
// AVX2, and its inlined lane code may use 256-bit registers and instructions that the SSE4.2 form
// cannot.
#define VLM_TARGET_AVX2 __attribute__((target("avx2")))
// The AVX-512 form names three subsets. F gives the 512-bit basics. DQ adds the doubleword and
// quadword operations, such as 64-bit integer multiplies and conversions between doubles and
// 64-bit integers. VL allows the same EVEX-encoded operations on 128- and 256-bit registers. All
// three are listed, so the lane templates lowered inside a marked driver may use any of them. The
// driver must then only run on a CPU that has all three.
#define VLM_TARGET_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl")))

namespace vlm::dsp {

// A lane pair's operations instantiated under the target in force (#pragma GCC target), so that a pair's
// halves are lowered for that target. Use at namespace scope with -Wignored-attributes off.
// A pair's members one by one: an explicit instantiation of the whole class would not take the target.
#define VLM_LANE_PAIR_MEMBERS(P_)                                                                            \
  template P_ P_::operator+(P_) const noexcept;                                                              \
  template P_ P_::operator+(P_::Elem) const noexcept;                                                        \
  template P_ P_::operator-(P_) const noexcept;                                                              \
  template P_ P_::operator-(P_::Elem) const noexcept;                                                        \
  template P_ P_::operator*(P_) const noexcept;                                                              \
  template P_ P_::operator*(P_::Elem) const noexcept;                                                        \
  template P_ P_::operator/(P_) const noexcept;                                                              \
  template P_ P_::operator/(P_::Elem) const noexcept;                                                        \
  template P_ P_::operator-() const noexcept;                                                                \
  template P_& P_::operator+=(P_) noexcept;                                                                  \
  template P_::Mask P_::operator<(P_) const noexcept;                                                        \
  template P_::Mask P_::operator<(P_::Elem) const noexcept;                                                  \
  template P_::Mask P_::operator>(P_) const noexcept;                                                        \
  template P_::Mask P_::operator>(P_::Elem) const noexcept;                                                  \
  template P_::Mask P_::operator<=(P_) const noexcept;                                                       \
  template P_::Mask P_::operator<=(P_::Elem) const noexcept;                                                 \
  template P_::Mask P_::operator>=(P_) const noexcept;                                                       \
  template P_::Mask P_::operator>=(P_::Elem) const noexcept;                                                 \
  template P_::Mask P_::operator==(P_) const noexcept;                                                       \
  template P_::Mask P_::operator==(P_::Elem) const noexcept;                                                 \
  template P_::Mask P_::operator!=(P_) const noexcept;                                                       \
  template P_::Mask P_::operator!=(P_::Elem) const noexcept;                                                 \
  template P_ P_::AddTo(P_::Elem, P_) noexcept;                                                              \
  template P_ P_::SubtractFrom(P_::Elem, P_) noexcept;                                                       \
  template P_ P_::MultiplyInto(P_::Elem, P_) noexcept;                                                       \
  template P_ P_::DivideInto(P_::Elem, P_) noexcept;                                                         \
  template P_::Mask P_::Below(P_::Elem, P_) noexcept;                                                        \
  template P_ P_::Choose(P_::Mask, P_, P_) noexcept;

// Masks and bits have the arithmetic members and their own bitwise ones.
#define VLM_LANE_PAIR_BIT_MEMBERS(P_)                                                                        \
  VLM_LANE_PAIR_MEMBERS(P_)                                                                                  \
  template P_ P_::operator&(P_) const noexcept;                                                              \
  template P_ P_::operator&(P_::Elem) const noexcept;                                                        \
  template P_ P_::operator|(P_) const noexcept;                                                              \
  template P_ P_::operator|(P_::Elem) const noexcept;                                                        \
  template P_ P_::operator>>(int) const noexcept;                                                            \
  template P_ P_::operator<<(int) const noexcept;                                                            \
  template P_ P_::operator~() const noexcept;                                                                \
  template P_& P_::operator|=(P_) noexcept;                                                                  \
  template bool P_::Any(P_) noexcept;                                                                        \
  template bool P_::All(P_) noexcept;

// The pair's own operations (L, its mask and its bits) and the lane helpers.
#define VLM_LANE_PAIR_MATH_INSTANCES(L)                                                                      \
  VLM_LANE_PAIR_MEMBERS(L)                                                                                   \
  VLM_LANE_PAIR_BIT_MEMBERS(MaskOf<L>)                                                                       \
  VLM_LANE_PAIR_BIT_MEMBERS(BitsOf<L>)                                                                       \
  template L operator+<L::Half>(L::Elem, L) noexcept;                                                        \
  template L operator-<L::Half>(L::Elem, L) noexcept;                                                        \
  template L operator*<L::Half>(L::Elem, L) noexcept;                                                        \
  template L operator/<L::Half>(L::Elem, L) noexcept;                                                        \
  template MaskOf<L> operator< <L::Half>(L::Elem, L) noexcept;                                               \
  template MaskOf<L> operator+<L::MaskHalf>(MaskOf<L>::Elem, MaskOf<L>) noexcept;                            \
  template MaskOf<L> operator-<L::MaskHalf>(MaskOf<L>::Elem, MaskOf<L>) noexcept;                            \
  template BitsOf<L> operator-<BitsOf<L>::Half>(BitsOf<L>::Elem, BitsOf<L>) noexcept;                        \
  template L Splat<L>(double) noexcept;                                                                      \
  template MaskOf<L> SplatMask<MaskOf<L>>(std::int64_t) noexcept;                                            \
  template bool AnyLane<MaskOf<L>>(MaskOf<L>) noexcept;                                                      \
  template bool AllLanes<MaskOf<L>>(MaskOf<L>) noexcept;                                                     \
  template MaskOf<L> SameBits<L>(L, L) noexcept;                                                             \
  template L Select<L>(MaskOf<L>, L, L) noexcept;                                                            \
  template L HoldWithinLanes<L>(L, L, L) noexcept;                                                           \
  template L MinLanes<L>(L, L) noexcept;                                                                     \
  template L MaxLanes<L>(L, L) noexcept;                                                                     \
  template L AbsLanes<L>(L) noexcept;                                                                        \
  template L fastmath::ExpSeries<L>(L) noexcept;                                                             \
  template L fastmath::Log2Reduced<L>(L, L) noexcept;                                                        \
  template L fastmath::CosQuarterTurn<L>(L) noexcept;                                                        \
  template L fastmath::Exp2TableLanes<L>(MaskOf<L>) noexcept;                                                \
  template L FastExp2Lanes<L>(L) noexcept;                                                                   \
  template L FastExpLanes<L>(L) noexcept;                                                                    \
  template L FastLog2Lanes<L>(L) noexcept;                                                                   \
  template L FastTanhRatio<L>(L) noexcept;                                                                   \
  template L FastTanh<L>(L) noexcept;

} // namespace vlm::dsp
