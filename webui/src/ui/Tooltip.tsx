// The page's tooltips, drawn by the page in its own fonts: the browser draws `title` tooltips with the
// system's fonts (boxes for Japanese on a system without such a font), over open menus, and leaves them
// standing when the window changes size. An element names its tooltip in `data-tip`.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { placeTooltip, type Rect } from '../model/tooltip';
import { menuHidesTipOf } from './menuKeys';

const kShowDelayMs = 500;

export function TooltipLayer() {
  const [tip, setTip] = useState<{ text: string; anchor: Rect } | null>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    let timer = 0;
    let target: Element | null = null;
    // After the window changed size the layout moved under a still pointer: nothing shows until it moves.
    let still = false;
    const hide = () => {
      window.clearTimeout(timer);
      timer = 0;
      target = null;
      setTip(null);
    };
    const show = () => {
      timer = 0;
      const el = target;
      const text = el?.getAttribute('data-tip');
      if (!el || !el.isConnected || !text || menuHidesTipOf(el)) return;
      const r = el.getBoundingClientRect();
      setTip({ text, anchor: { left: r.left, top: r.top, right: r.right, bottom: r.bottom } });
    };
    const over = (e: Event) => {
      const el = e.target instanceof Element ? e.target.closest('[data-tip]') : null;
      if (el === target) return;
      hide();
      if (!el || still) return;
      target = el;
      timer = window.setTimeout(show, kShowDelayMs);
    };
    const move = (e: PointerEvent) => {
      if (!still || (e.movementX === 0 && e.movementY === 0)) return;
      still = false;
      over(e);
    };
    const out = (e: PointerEvent) => {
      if (!e.relatedTarget) hide();
    };
    const resized = () => {
      still = true;
      hide();
    };
    const root = document.documentElement;
    document.addEventListener('pointerover', over);
    document.addEventListener('pointermove', move);
    document.addEventListener('pointerout', out);
    root.addEventListener('mouseleave', hide);
    document.addEventListener('pointerdown', hide, true);
    document.addEventListener('wheel', hide, { capture: true, passive: true });
    document.addEventListener('keydown', hide, true);
    window.addEventListener('resize', resized);
    window.addEventListener('blur', hide);
    return () => {
      window.clearTimeout(timer);
      document.removeEventListener('pointerover', over);
      document.removeEventListener('pointermove', move);
      document.removeEventListener('pointerout', out);
      root.removeEventListener('mouseleave', hide);
      document.removeEventListener('pointerdown', hide, true);
      document.removeEventListener('wheel', hide, { capture: true });
      document.removeEventListener('keydown', hide, true);
      window.removeEventListener('resize', resized);
      window.removeEventListener('blur', hide);
    };
  }, []);
  // Measured once drawn, then moved beside its element.
  useLayoutEffect(() => {
    const el = box.current;
    if (!tip || !el) return setPlace(null);
    setPlace(placeTooltip(tip.anchor, el.offsetWidth, el.offsetHeight, window.innerWidth, window.innerHeight));
  }, [tip]);
  if (!tip) return null;
  return (
    <div ref={box} class="tooltip" role="tooltip" style={place ? { left: `${place.left}px`, top: `${place.top}px` } : { left: '0px', top: '0px', visibility: 'hidden' }}>
      {tip.text}
    </div>
  );
}
