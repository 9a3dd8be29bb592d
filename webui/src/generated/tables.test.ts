// The generated tables stay what the processor's recorded dump gives, the page maps every effect knob as the
// engine does, and the page's own index constants and document keys are the processor's.
import { describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { fxTypeById, knobOptionIndex, knobValue } from '../model/effects';
import * as layout from '../model/paramLayout';
import { kPatchKeyRows, kToneKeyRows } from '../model/patchKeys';

const dumpPath = fileURLToPath(new URL('../../../tests/processor/golden/page-tables.json', import.meta.url));

interface DumpKnob {
  p: number;
  label: string;
  samples: number[];
}
const kSamplePoints = [0, 0.25, 0.5, 0.75, 1];

interface KeyRun {
  first: number;
  count: number;
  lower_offset?: number;
}
interface LayoutDump {
  counts: Record<string, number>;
  indices: Record<string, number>;
  tone_offsets: Record<string, number>;
  param_keys: { index: number; key: string }[];
  param_key_runs: Record<string, KeyRun>;
}

describe.skipIf(!existsSync(dumpPath))("the page's tables against the processor's page-tables dump", () => {
  it('the generated module is what the dump gives', () => {
    const script = fileURLToPath(new URL('../../scripts/gen-tables.mjs', import.meta.url));
    expect(() => execFileSync(process.execPath, [script, dumpPath, '--check'], { stdio: 'pipe' })).not.toThrow();
  });

  it("every knob shows the engine's value at its ends, quarters and middle", () => {
    const dump = JSON.parse(readFileSync(dumpPath, 'utf8')) as { effect_types: { id: number; knobs: DumpKnob[] }[] };
    for (const type of dump.effect_types) {
      for (const d of type.knobs) {
        const k = fxTypeById(type.id).knobs.find((x) => x.p === d.p && x.label === d.label)!;
        kSamplePoints.forEach((v, i) => {
          const shown = k.options ? knobOptionIndex(k, v) : knobValue(k, v);
          expect(Math.abs(shown - d.samples[i]), `${type.id} ${d.label} at ${v}`).toBeLessThanOrEqual(1e-9 * Math.max(1, Math.abs(d.samples[i])));
        });
      }
    }
  });

  it("the page's parameter indices, block offsets and tone offsets are the processor's", () => {
    const d = JSON.parse(readFileSync(dumpPath, 'utf8')) as LayoutDump;
    const at = d.indices;
    const cases: [string, number, number | undefined][] = [
      ['kNumParams', layout.kNumParams, d.counts.NumParams],
      ['kNumSoundParams', layout.kNumSoundParams, d.counts.NumSoundParams],
      ['kNumToneParams', layout.kNumToneParams, d.counts.NumToneParams],
      ['kUpperToneFirst', layout.kUpperToneFirst, at.UpperToneFirst],
      ['kLowerToneFirst', layout.kLowerToneFirst, at.LowerToneFirst],
      ['kLowerToneOffset', layout.kLowerToneOffset, d.param_key_runs.tone.lower_offset],
      ['kUpperPartFirst', layout.kUpperPartFirst, at.OctaveShift],
      ['kUpperPartLast', layout.kUpperPartLast, at.OctaveShift + d.counts.NumPatchBlockParams - 1],
      ['kLowerPartOffset', layout.kLowerPartOffset, at.LowerOctaveShift - at.OctaveShift],
      ['kLfoSyncOffset', layout.kLfoSyncOffset, d.param_key_runs.tone_sync.lower_offset],
      ...Object.entries(layout.P).map(([name, i]): [string, number, number | undefined] => [`P.${name}`, i, at[name]]),
    ];
    for (const [name, page, processor] of cases) expect(page, name).toBe(processor);
    expect(layout.T).toEqual(d.tone_offsets);
  });

  it("the page's document keys are the processor's key table, row for row", () => {
    const d = JSON.parse(readFileSync(dumpPath, 'utf8')) as LayoutDump;
    const run = ({ first, count }: KeyRun) => d.param_keys.slice(first, first + count).map(({ key, index }) => [key, index]);
    expect(kPatchKeyRows).toEqual(run(d.param_key_runs.patch));
    expect(kToneKeyRows).toEqual(run(d.param_key_runs.tone));
  });
});
