// Layout arithmetic: the scale of the instrument view and the resize grip's size limits.
import { EditorSizes, minEditorHeight } from '../bridge/protocol';

/** Scale step of the view: 0 at the design size, negative when smaller, never below -1. */
export function layoutScale(width: number, height: number, lowerMounted: boolean): number {
  const base = lowerMounted ? 1080 : 760;
  const s = height >= 704 ? (height - 704) / (base - 704) : (height - 704) / Math.max(base - 704, 280);
  return Math.max(-1, Math.min((width - 940) / 300, s));
}

export const kNarrowLayoutWidth = 1000;

export function clampEditorSize(width: number, height: number, expanded: boolean): { width: number; height: number } {
  return {
    width: Math.min(EditorSizes.maxWidth, Math.max(EditorSizes.minWidth, Math.round(width))),
    height: Math.min(EditorSizes.maxHeight, Math.max(minEditorHeight(expanded), Math.round(height))),
  };
}

/** The height the editor asks for when the tone panels expand (true) or collapse (false). */
export function expandTargetHeight(expand: boolean, windowHeight: number): number {
  const wanted = expand ? windowHeight + 240 : EditorSizes.defaultHeight;
  return Math.min(EditorSizes.maxHeight, Math.max(minEditorHeight(expand), wanted));
}

/** The sliders' track height never goes below this, whatever the window (px). */
export const kMinTrackPx = 40;

/**
 * One step towards the height added to every slider track that makes the panels end at `room`: the panels'
 * bottom grows with the added height, piece by piece linearly, and (f0, b0), (f1, b1) are two measured
 * points of it. Never below `minFill`.
 */
export function nextFill(f0: number, b0: number, f1: number, b1: number, room: number, minFill: number): number {
  const perPixel = (b1 - b0) / (f1 - f0);
  if (!(perPixel > 0)) return Math.max(minFill, f1);
  return Math.max(minFill, f1 + (room - b1) / perPixel);
}

/** The scale of the whole view: narrower than the design width, or too low for the panels at their smallest. */
export function stageScale(viewWidth: number, viewHeight: number, designWidth: number, contentHeight?: number): number {
  const byWidth = Math.min(1, viewWidth / designWidth);
  if (contentHeight === undefined || contentHeight * byWidth <= viewHeight) return byWidth;
  return viewHeight / contentHeight;
}
