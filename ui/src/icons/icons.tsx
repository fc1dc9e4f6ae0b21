// The page's icon set: inline drawings on one 20 × 20 frame, stroked in the text colour so an
// icon takes the colour of its button, and hidden from assistive technology (the button carries
// the label).
import type { ComponentChildren, JSX } from "preact";

export type IconComponent = () => JSX.Element;

export function IconFrame({ children }: { children: ComponentChildren }) {
  return (
    <svg
      viewBox="0 0 20 20"
      width="20"
      height="20"
      fill="none"
      stroke="currentColor"
      stroke-width="1.6"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

export const SelectIcon: IconComponent = () => (
  <IconFrame>
    <path d="M5 3.5v12l3.3-3.2 2.3 5 2-.9-2.3-4.9h4.6z" />
  </IconFrame>
);

export const ArrowIcon: IconComponent = () => (
  <IconFrame>
    <path d="M4.5 15.5 15.5 4.5" />
    <path d="M8.5 4.5h7v7" />
  </IconFrame>
);

export const TextIcon: IconComponent = () => (
  <IconFrame>
    <path d="M4.5 5.5v-1.5h11v1.5" />
    <path d="M10 4v12" />
    <path d="M7.5 16h5" />
  </IconFrame>
);

export const RectIcon: IconComponent = () => (
  <IconFrame>
    <rect x="3" y="5" width="14" height="10" rx="1.5" />
  </IconFrame>
);

export const OvalIcon: IconComponent = () => (
  <IconFrame>
    <ellipse cx="10" cy="10" rx="7" ry="5" />
  </IconFrame>
);

export const LineIcon: IconComponent = () => (
  <IconFrame>
    <path d="M4.5 15.5 15.5 4.5" />
  </IconFrame>
);

export const FreehandIcon: IconComponent = () => (
  <IconFrame>
    <path d="M3 12c1.5-4 3-4 4.5 0s3 4 4.5 0 3-4 5-1" />
  </IconFrame>
);

export const HighlightIcon: IconComponent = () => (
  <IconFrame>
    <path d="m7 12.5 6.5-8.5 2.5 2-6.5 8.5H7z" />
    <path d="M3.5 17h8" />
  </IconFrame>
);

export const ConcealIcon: IconComponent = () => (
  <IconFrame>
    <rect x="4" y="4" width="12" height="12" rx="1" />
    <path d="M8 4v12M12 4v12M4 8h12M4 12h12" />
  </IconFrame>
);

export const SpotlightIcon: IconComponent = () => (
  <IconFrame>
    <circle cx="10" cy="10" r="2.5" />
    <path d="M10 2.5v2M10 15.5v2M2.5 10h2M15.5 10h2M4.7 4.7l1.4 1.4M13.9 13.9l1.4 1.4M4.7 15.3l1.4-1.4M13.9 6.1l1.4-1.4" />
  </IconFrame>
);

export const CounterIcon: IconComponent = () => (
  <IconFrame>
    <circle cx="10" cy="10" r="7" />
    <path d="M8.5 8 10.5 6.5v7" />
  </IconFrame>
);

export const CopyIcon: IconComponent = () => (
  <IconFrame>
    <rect x="7" y="7" width="9.5" height="9.5" rx="2" />
    <path d="M13 7V5.5a2 2 0 0 0-2-2H5.5a2 2 0 0 0-2 2V11a2 2 0 0 0 2 2H7" />
  </IconFrame>
);

export const SaveIcon: IconComponent = () => (
  <IconFrame>
    <path d="M10 3v9" />
    <path d="m6.5 8.5 3.5 3.5 3.5-3.5" />
    <path d="M3.5 12.5v3a1.5 1.5 0 0 0 1.5 1.5h10a1.5 1.5 0 0 0 1.5-1.5v-3" />
  </IconFrame>
);

export const PinIcon: IconComponent = () => (
  <IconFrame>
    <path d="M7.5 3h5l-1 4.5 2.5 2.5H6l2.5-2.5z" />
    <path d="M10 10v7" />
  </IconFrame>
);

export const RecognizeIcon: IconComponent = () => (
  <IconFrame>
    <path d="M3 6.5V4a1 1 0 0 1 1-1h2.5M13.5 3H16a1 1 0 0 1 1 1v2.5M17 13.5V16a1 1 0 0 1-1 1h-2.5M6.5 17H4a1 1 0 0 1-1-1v-2.5" />
    <path d="M6.5 7.5h7M6.5 10h7M6.5 12.5h4.5" />
  </IconFrame>
);

export const CropIcon: IconComponent = () => (
  <IconFrame>
    <path d="M6 2.5V14h11.5" />
    <path d="M2.5 6H14v11.5" />
  </IconFrame>
);

export const UndoIcon: IconComponent = () => (
  <IconFrame>
    <path d="M7.5 4 4 7.5 7.5 11" />
    <path d="M4 7.5h8a4 4 0 0 1 0 8H9" />
  </IconFrame>
);

export const RedoIcon: IconComponent = () => (
  <IconFrame>
    <path d="M12.5 4 16 7.5 12.5 11" />
    <path d="M16 7.5H8a4 4 0 0 0 0 8h3" />
  </IconFrame>
);

// The only filled icon.
export const RecordIcon: IconComponent = () => (
  <IconFrame>
    <circle cx="10" cy="10" r="5" fill="currentColor" stroke="none" />
  </IconFrame>
);

export const StopIcon: IconComponent = () => (
  <IconFrame>
    <rect x="5" y="5" width="10" height="10" rx="2" />
  </IconFrame>
);

export const CloseIcon: IconComponent = () => (
  <IconFrame>
    <path d="m5 5 10 10M15 5 5 15" />
  </IconFrame>
);

export const EditIcon: IconComponent = () => (
  <IconFrame>
    <path d="M12.5 4.5 15.5 7.5 7.5 15.5 4 16l.5-3.5z" />
    <path d="m11 6 3 3" />
  </IconFrame>
);

export const SettingsIcon: IconComponent = () => (
  <IconFrame>
    <path d="M3 7h2M9 7h8M3 13h8M15 13h2" />
    <circle cx="7" cy="7" r="2" />
    <circle cx="13" cy="13" r="2" />
  </IconFrame>
);
