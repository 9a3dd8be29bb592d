// The effect types the page offers and the knobs each shows, with the display mapping of a knob's normalized value.
// The types and knobs come from the engine's table (generated/tables.ts); the mapping here is the engine's KnobValue.
import { kFxTypeRows } from '../generated/tables';

export type KnobScale = 'linear' | 'log' | 'square';

export interface FxKnob {
  /** Parameter offset P0..P7 within the slot. */
  p: number;
  label: string;
  min?: number;
  max?: number;
  unit?: string;
  scale?: KnobScale;
  centre?: number;
  decimals?: number;
  /** Enumerated knob: normalized v selects round(v x (n - 1)). */
  options?: readonly string[];
  /** Shown only while the enumerated knob at offset `p` shows value index `is`. */
  showIf?: { p: number; is: number };
}

export interface FxType {
  id: number;
  name: string;
  knobs: readonly FxKnob[];
}

/** In menu order, from the engine's table of effect types. */
export const kFxTypes: readonly FxType[] = kFxTypeRows;

/** Type record of an effect type index; the reserved values act as "Off". */
export function fxTypeById(id: number): FxType {
  return kFxTypes.find((t) => t.id === id) ?? kFxTypes[0];
}

/** Effect type index from the type parameter's normalized value (t / 15). */
export function fxTypeIndex(normalized: number): number {
  return Math.max(0, Math.min(15, Math.round(normalized * 15)));
}

export function knobOptionIndex(k: FxKnob, v: number): number {
  const n = k.options!.length;
  return Math.max(0, Math.min(n - 1, Math.round(Math.min(1, Math.max(0, v)) * (n - 1))));
}

/** Real value a continuous knob shows for normalized v. */
export function knobValue(k: FxKnob, v: number): number {
  const min = k.min ?? 0;
  const max = k.max ?? 1;
  v = Math.min(1, Math.max(0, v));
  if (k.centre !== undefined) return v <= 0.5 ? min + (k.centre - min) * (v / 0.5) : k.centre + (max - k.centre) * ((v - 0.5) / 0.5);
  switch (k.scale) {
    case 'log':
      return min * Math.pow(max / min, v);
    case 'square':
      return min + (max - min) * v * v;
    default:
      return min + (max - min) * v;
  }
}

export function formatKnob(k: FxKnob, v: number): string {
  if (k.options) return k.options[knobOptionIndex(k, v)];
  const x = knobValue(k, v);
  const text = x.toFixed(k.decimals ?? 2);
  return k.unit ? `${text} ${k.unit}` : text;
}

/** Knobs visible for the slot's current values (Delay shows one of its two Time knobs). */
export function visibleKnobs(t: FxType, valueOf: (p: number) => number): FxKnob[] {
  return t.knobs.filter((k) => {
    if (!k.showIf) return true;
    const ctl = t.knobs.find((c) => c.p === k.showIf!.p && c.options);
    return ctl ? knobOptionIndex(ctl, valueOf(k.showIf.p)) === k.showIf.is : true;
  });
}
