// The generated tables stay what the processor's recorded dump gives, and the page maps every effect knob as
// the engine does.
import { describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { fxTypeById, knobOptionIndex, knobValue } from '../model/effects';

const dumpPath = fileURLToPath(new URL('../../../tests/processor/golden/page-tables.json', import.meta.url));

interface DumpKnob {
  p: number;
  label: string;
  samples: number[];
}
const kSamplePoints = [0, 0.25, 0.5, 0.75, 1];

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
});
