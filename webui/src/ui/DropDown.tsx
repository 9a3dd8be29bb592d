// A drop-down drawn by the page: WebKitGTK draws a native <select> and its list with the toolkit's look and
// the system's fonts (light grey on white, and no Japanese where the system has no such font).
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { MenuCatcher } from './MenuCatcher';
import { placeDropList } from './dropPlacement';

export interface DropDownOption {
  value: string;
  label: string;
}

export function DropDown(props: { value: string; options: readonly DropDownOption[]; onChange: (value: string) => void; testid?: string; title?: string; class?: string; disabled?: boolean }) {
  const [open, setOpen] = useState(false);
  const list = useRef<HTMLDivElement>(null);
  const current = props.options.find((o) => o.value === props.value);
  // The list opens where it can be seen whole (see placeDropList). It is placed in the page's own pixels:
  // a small window shows the page scaled down, and the list lies inside the scaled stage.
  useLayoutEffect(() => {
    const el = list.current;
    if (!open || !el) return;
    const s = el.style;
    s.left = s.top = s.maxHeight = '';
    s.margin = '0';
    const anchor = el.parentElement!.getBoundingClientRect();
    const at = el.getBoundingClientRect();
    const scale = at.width / el.offsetWidth || 1;
    const view = document.documentElement;
    const place = placeDropList(anchor, at.width, at.height, view.clientWidth, view.clientHeight);
    s.left = `${el.offsetLeft + (place.left - at.left) / scale}px`;
    s.top = `${el.offsetTop + (place.top - at.top) / scale}px`;
    s.maxHeight = `${place.maxHeight / scale}px`;
  }, [open]);
  const toggle = () => setOpen(!open);
  const pick = (value: string) => {
    setOpen(false);
    if (value !== props.value) props.onChange(value);
  };
  return (
    <span class={'dropdown menu-anchor' + (props.class ? ' ' + props.class : '')} data-testid={props.testid} data-value={props.value}>
      <button type="button" class="dropdown-button" disabled={props.disabled} data-tip={open ? undefined : props.title} onClick={toggle}>
        <span class="dropdown-label">{current?.label ?? ''}</span>
      </button>
      {open && (
        <>
          <MenuCatcher onClose={() => setOpen(false)} />
          <div ref={list} class="drop-menu dropdown-list" role="listbox">
            {props.options.map((o) => (
              <button key={o.value} type="button" role="option" data-value={o.value} class={'menu-item' + (o.value === props.value ? ' on' : '')} onClick={() => pick(o.value)}>
                {o.label}
              </button>
            ))}
          </div>
        </>
      )}
    </span>
  );
}
