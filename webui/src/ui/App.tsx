// The root view: blank until the variant is known, the instrument view, the effects-only view, and the error screen.
import { Component, type ComponentChildren } from 'preact';
import { useEffect, useLayoutEffect, useState } from 'preact/hooks';
import { bank, prefs, variant } from '../state/app';
import { Dialog } from './Dialog';
import { SysexButton } from './SysexPanel';
import { BankBuilder } from './BankBuilder';
import { SaveAsDialog } from './PatchBrowser';
import { schemaReady } from '../state/params';
import { hasHostBridge } from '../bridge/host';
import { texts } from '../i18n/texts';
import { Header, PatchBar, ToneMenus } from './TopBars';
import { TonePanel } from './TonePanel';
import { PerformanceStrip } from './Performance';
import { VolumeSection, Wheels } from './Wheels';
import { EffectChain } from './EffectChain';
import { LearnOverlay } from './Learn';
import { ResizeGrip } from './ResizeGrip';
import { TooltipLayer } from './Tooltip';
import { lowerMounted, upperShown } from '../state/expand';
import { kMinTrackPx, kNarrowLayoutWidth, layoutScale, nextFill, stageScale } from '../model/layout';

class ErrorBoundary extends Component<{ children: ComponentChildren }, { error: Error | null }> {
  state = { error: null as Error | null };
  componentDidCatch(error: Error) {
    this.setState({ error });
  }
  render() {
    const e = this.state.error;
    if (!e) return this.props.children;
    return (
      <div class="error-screen">
        <h1>{texts().errorTitle}</h1>
        <pre>{String(e.message)}</pre>
        <pre>{String(e.stack ?? '')}</pre>
      </div>
    );
  }
}

function useViewport() {
  const [size, setSize] = useState({ w: window.innerWidth, h: window.innerHeight });
  useEffect(() => {
    const on = () => setSize({ w: window.innerWidth, h: window.innerHeight });
    window.addEventListener('resize', on);
    return () => window.removeEventListener('resize', on);
  }, []);
  return size;
}

function ToneArea() {
  const s = bank.value;
  const first = s.expandedTones || lowerMounted.value ? 'upper' : s.editTarget === 'lowerTone' ? 'lower' : 'upper';
  return (
    <div class="tone-area">
      <div class="tone-slot" style={{ visibility: upperShown.value ? 'visible' : 'hidden' }}>
        <TonePanel part={first} />
      </div>
      {lowerMounted.value && (
        <div class="tone-slot" style={{ visibility: upperShown.value ? 'visible' : 'hidden' }}>
          <TonePanel part="lower" />
        </div>
      )}
    </div>
  );
}

/** Width the instrument view is laid out for; narrower windows show it scaled down as a whole. */
const kDesignWidth = 1180;

/** Steps towards the height added to the slider tracks; each step is one layout of the view. */
const kFillSteps = 4;

/**
 * Lays the stage out to fill the window: the slider tracks grow or shrink so that the panels end at the
 * window's bottom; when even the smallest tracks leave them too tall, the whole view is drawn smaller.
 */
function fitToHeight(stage: HTMLElement) {
  const content = stage.querySelector<HTMLElement>('.bottom');
  const track = stage.querySelector<HTMLElement>('.slider-track');
  const w = window.innerWidth;
  const h = window.innerHeight;
  const show = (scale: number) => {
    stage.style.width = `${w / scale}px`;
    stage.style.height = `${h / scale}px`;
    stage.style.transform = scale < 1 ? `scale(${scale})` : 'none';
  };
  const setFill = (px: number) => stage.style.setProperty('--fill', `${Math.round(px * 100) / 100}px`);
  let scale = stageScale(w, h, kDesignWidth);
  show(scale);
  if (!content || !track) return;
  // Layout pixels (offsets ignore the stage's scaling); the stage keeps its bottom padding.
  const padding = parseFloat(getComputedStyle(stage).paddingBottom || '0');
  const room = h / scale - padding;
  const bottom = (fill: number) => {
    setFill(fill);
    return content.offsetTop + content.offsetHeight;
  };
  let [f0, b0] = [0, bottom(0)];
  const least = kMinTrackPx - track.offsetHeight;
  let [f1, b1] = [20, bottom(20)];
  for (let step = 0; step < kFillSteps; ++step) {
    const next = nextFill(f0, b0, f1, b1, room, least);
    if (Math.abs(next - f1) < 0.25) break;
    [f0, b0] = [f1, b1];
    [f1, b1] = [next, bottom(next)];
  }
  if (b1 > room + 0.5 && f1 <= least + 0.25) {
    scale = stageScale(w, h, kDesignWidth, b1 + padding);
    show(scale);
  }
  setFill(f1);
}

/** Keeps the panels filling the window: after every layout of the view and whenever its panels change height. */
function useFitToHeight(stage: HTMLElement | null, deps: unknown[]) {
  useLayoutEffect(() => {
    if (stage) fitToHeight(stage);
  }, [stage, ...deps]);
  useEffect(() => {
    if (!stage || typeof ResizeObserver === 'undefined') return;
    // A fit ends with the sizes it started from when nothing else changed, so it does not call itself again.
    const observer = new ResizeObserver(() => fitToHeight(stage));
    for (const c of Array.from(stage.children)) observer.observe(c);
    observer.observe(stage);
    return () => observer.disconnect();
  }, [stage]);
}

function InstrumentView() {
  const { w, h } = useViewport();
  const [root, setRoot] = useState<HTMLElement | null>(null);
  useFitToHeight(root, [w, h, lowerMounted.value, bank.value.expandedTones, schemaReady.value]);
  if (!schemaReady.value) return <div class="waiting">{texts().waitingForSchema}</div>;
  const scale = layoutScale(w, h, lowerMounted.value);
  const cls = 'instrument' + (w < kNarrowLayoutWidth ? ' narrow' : '') + (prefs.value.flowOverlayEnabled ? ' flow-on' : '');
  return (
    <div class={cls} style={{ '--s': String(scale) }} data-scale={scale.toFixed(3)}>
      {/* Its size and scale are set by fitToHeight. */}
      <div class="stage" ref={setRoot}>
        <Header />
        <div class="bars">
          <PatchBar />
          <ToneMenus />
          <SysexButton />
        </div>
        <ToneArea />
        <div class="bottom">
          <PerformanceStrip />
          <EffectChain />
          <Wheels />
          <VolumeSection />
        </div>
        <LearnOverlay root={root} />
      </div>
      <ResizeGrip />
      <SaveAsDialog />
      <BankBuilder />
      <Dialog />
      <TooltipLayer />
    </div>
  );
}

function EffectsView() {
  return (
    <div class="instrument fx-only">
      <Header />
      <EffectChain />
      <Dialog />
      <TooltipLayer />
    </div>
  );
}

export function App() {
  const v = variant.value;
  let view;
  if (v === 'fx') view = <EffectsView />;
  else if (hasHostBridge() && v === null) view = <div class="blank" />;
  else view = <InstrumentView />;
  return <ErrorBoundary>{view}</ErrorBoundary>;
}
