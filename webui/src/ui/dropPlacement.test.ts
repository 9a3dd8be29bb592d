// The drop-down list's place beside its button.
import { describe, expect, it } from 'vitest';
import { kDropGapPx as gap, kDropMarginPx as margin, placeDropList } from './dropPlacement';

describe('drop-down list placement', () => {
  // A window of 800 × 600, a list of 180 × 200 (or 700 high: longer than the window).
  it.each([
    ['below where there is room', { left: 100, top: 50, right: 150, bottom: 70 }, 200, { left: 100, top: 70 + gap, maxHeight: 200 }],
    ['above when the window ends below', { left: 100, top: 500, right: 150, bottom: 520 }, 200, { left: 100, top: 500 - gap - 200, maxHeight: 200 }],
    ['leftwards from the button at the right edge', { left: 700, top: 50, right: 750, bottom: 70 }, 200, { left: 750 - 180, top: 70 + gap, maxHeight: 200 }],
    ['inside the right edge from a button past it', { left: 760, top: 50, right: 810, bottom: 70 }, 200, { left: 800 - margin - 180, top: 70 + gap, maxHeight: 200 }],
    ['cut to the room below when that is the larger', { left: 100, top: 200, right: 150, bottom: 220 }, 700, { left: 100, top: 220 + gap, maxHeight: 600 - margin - 220 - gap }],
    ['cut to the room above when that is the larger', { left: 100, top: 400, right: 150, bottom: 420 }, 700, { left: 100, top: margin, maxHeight: 400 - gap - margin }],
  ])('%s', (_what, anchor, height, expected) => {
    expect(placeDropList(anchor, 180, height, 800, 600)).toEqual(expected);
  });
});
