// Display facts of the sound parameters: the processor's rows (names, ranges, units, item texts, generated from
// its dump) and what only the page adds, the wheel steps and the bipolar drawing.
import { kDisplayCurves } from '../generated/curves';
import { kParamRows, type ParamRow } from '../generated/tables';
import { fxTypeParam, kLowerToneFirst, kNumSoundParams, kUpperToneFirst, P, T } from './paramLayout';

export interface ParamInfo {
  name: string;
  min: number;
  max: number;
  def: number;
  unit: string;
  decimals: number;
  enumTexts?: readonly string[];
  /** Mouse-wheel step in real units (coarse), where a parameter defines one. */
  wheelStep?: number;
  /** Drawn from the centre (bipolar). */
  centred?: boolean;
}

export const kSyncDivisions: readonly string[] = kParamRows[P.UpperLfoSyncDiv].items!;
export const kFxTypeNames: readonly string[] = kParamRows[fxTypeParam(0)].items!;

/** Digits shown for a step, as the framework derives its display precision. */
function decimalsForStep(step: number): number {
  let p = 0;
  let s = step;
  while (s !== Math.floor(s) && p < 6) {
    p++;
    s = Math.round(s * 10 * 1e9) / 1e9;
  }
  return p;
}

const tones = [kUpperToneFirst, kLowerToneFirst];
// Parameters whose wheel turns by whole units (decibels, cents, one division) rather than by their fine step.
const kWheelSteps: readonly number[] = [
  P.Master, P.Tune, P.PatchVolume, P.UpperLfoSyncDiv, P.LowerLfoSyncDiv, P.Lfo2SyncDiv, P.LowerLfo2SyncDiv,
  ...tones.map((t) => t + T.Vco2Fine),
];
// Parameters drawn from the centre: the ones whose middle is their neutral setting.
const kCentred: readonly number[] = [P.Tune, P.Balance, P.PatchVolume, ...tones.flatMap((t) => [t + T.Vco2Fine, t + T.VcoMix])];

function infoOf(row: ParamRow, i: number): ParamInfo {
  const info: ParamInfo = { name: row.name, min: row.min, max: row.max, def: row.def, unit: row.unit, decimals: decimalsForStep(row.step) };
  if (row.items) info.enumTexts = row.items;
  if (kWheelSteps.includes(i)) info.wheelStep = 1;
  if (kCentred.includes(i)) info.centred = true;
  return info;
}

export const kParamInfo: readonly ParamInfo[] = kParamRows.map(infoOf);

/** Display info of any index; controller assignments (189..377) read as -1..127 with no unit. */
export function paramInfo(i: number): ParamInfo {
  if (i >= 0 && i < kNumSoundParams) return kParamInfo[i];
  return { name: `CC Map ${i - kNumSoundParams}`, min: -1, max: 127, def: -1, unit: '', decimals: 0 };
}

export function hasDisplayCurve(i: number): boolean {
  return kDisplayCurves[i] !== undefined;
}
