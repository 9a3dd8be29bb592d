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
 * The height added to every slider track so that the panels end at the bottom of the window. The layout
 * grows linearly with the track height: with `bottom0` the panels' bottom with nothing added and `bottomProbe`
 * with `probe` pixels added, `room` is where they should end. Never takes the track below kMinTrackPx
 * (`baseTrack` is its height with nothing added); a window too low for that scrolls instead.
 */
export function fillHeight(bottom0: number, bottomProbe: number, probe: number, room: number, baseTrack: number): number {
  const perPixel = (bottomProbe - bottom0) / probe;
  if (!(perPixel > 0)) return 0;
  return Math.max(kMinTrackPx - baseTrack, (room - bottom0) / perPixel);
}
