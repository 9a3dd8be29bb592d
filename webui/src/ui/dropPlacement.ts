// Where a drop-down's list goes: below its button, above it when there is more room there, moved left to
// stay inside the window, and never taller than the room it has (it scrolls instead).
import type { Rect } from '../model/tooltip';

/** Gap between the button and its list, and the margin kept from the window's edges. */
export const kDropGapPx = 3;
export const kDropMarginPx = 4;

export interface DropPlace {
  left: number;
  top: number;
  maxHeight: number;
}

/** The list's box for a list of `width` × `height` under `anchor`, in the window's pixels. */
export function placeDropList(anchor: Rect, width: number, height: number, viewWidth: number, viewHeight: number): DropPlace {
  const below = viewHeight - kDropMarginPx - anchor.bottom - kDropGapPx;
  const above = anchor.top - kDropGapPx - kDropMarginPx;
  const down = height <= below || below >= above;
  const maxHeight = Math.max(0, Math.min(height, down ? below : above));
  const top = down ? anchor.bottom + kDropGapPx : anchor.top - kDropGapPx - maxHeight;
  // Past the right edge it opens leftwards from the button's right edge; a list wider still keeps the left edge.
  const left = anchor.left + width <= viewWidth - kDropMarginPx ? anchor.left : anchor.right - width;
  return { left: Math.max(kDropMarginPx, Math.min(left, viewWidth - kDropMarginPx - width)), top, maxHeight };
}
