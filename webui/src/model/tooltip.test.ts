// The tooltip's place beside its element.
import { describe, expect, it } from 'vitest';
import { kTooltipGapPx as gap, placeTooltip } from './tooltip';

describe('tooltip placement', () => {
  it.each([
    ['below and centred where there is room', { left: 100, top: 50, right: 140, bottom: 70 }, { left: 70, top: 70 + gap }],
    ['above when the window ends below', { left: 100, top: 700, right: 140, bottom: 740 }, { left: 70, top: 700 - gap - 20 }],
    ['inside the left edge', { left: 0, top: 50, right: 10, bottom: 70 }, { left: gap, top: 70 + gap }],
    ['inside the right edge', { left: 790, top: 50, right: 800, bottom: 70 }, { left: 800 - gap - 100, top: 70 + gap }],
  ])('%s', (_what, anchor, expected) => {
    expect(placeTooltip(anchor, 100, 20, 800, 760)).toEqual(expected);
  });
});
