// Where the page's tooltip goes: below its element, above it when there is no room below, always inside
// the window.

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** Gap between the element and its tooltip, and the margin kept from the window's edges. */
export const kTooltipGapPx = 6;

export function placeTooltip(anchor: Rect, width: number, height: number, viewWidth: number, viewHeight: number): { left: number; top: number } {
  const below = anchor.bottom + kTooltipGapPx;
  const above = anchor.top - kTooltipGapPx - height;
  const top = below + height + kTooltipGapPx <= viewHeight || above < kTooltipGapPx ? below : above;
  const centred = (anchor.left + anchor.right) / 2 - width / 2;
  const left = Math.max(kTooltipGapPx, Math.min(centred, viewWidth - kTooltipGapPx - width));
  return { left, top: Math.max(kTooltipGapPx, Math.min(top, viewHeight - kTooltipGapPx - height)) };
}
