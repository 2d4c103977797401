// The board's icons: small inline vector images on a 24 by 24 view box,
// drawn in `currentColor` so that each takes the text colour of its button.
//
// Every component takes `size` (its width and height in CSS pixels; the
// default is the size the icon has at most of its places) and passes every
// other SVG attribute through, so a caller can give another size, a wider
// stroke (the done mark: `<CheckMarkIcon size={12} strokeWidth={3} />`) or a
// class. Icons are decorative by default (`aria-hidden`, not focusable): the
// buttons that hold them carry the title and the accessible label.
import type { ReactNode, SVGProps } from "react";

export type IconProps = Omit<SVGProps<SVGSVGElement>, "children"> & { size?: number };

// Line icons: no fill, a stroke 2 units wide with rounded caps and joins.
function LineIcon({ size, children, ...rest }: IconProps & { size: number; children: ReactNode }) {
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      viewBox="0 0 24 24"
      width={size}
      height={size}
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      {children}
    </svg>
  );
}

// Dot icons: filled circles without a stroke.
function DotIcon({ size, children, ...rest }: IconProps & { size: number; children: ReactNode }) {
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      viewBox="0 0 24 24"
      width={size}
      height={size}
      fill="currentColor"
      stroke="none"
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      {children}
    </svg>
  );
}

/** Six dots in two columns of three: drag handles and ghosts (14px). */
export function GripIcon({ size = 14, ...rest }: IconProps) {
  return (
    <DotIcon size={size} {...rest}>
      <circle cx="9" cy="6" r="1.5" />
      <circle cx="15" cy="6" r="1.5" />
      <circle cx="9" cy="12" r="1.5" />
      <circle cx="15" cy="12" r="1.5" />
      <circle cx="9" cy="18" r="1.5" />
      <circle cx="15" cy="18" r="1.5" />
    </DotIcon>
  );
}

/** Three dots one above the other: "More actions" (14px). */
export function ThreeDotsIcon({ size = 14, ...rest }: IconProps) {
  return (
    <DotIcon size={size} {...rest}>
      <circle cx="12" cy="5" r="1.75" />
      <circle cx="12" cy="12" r="1.75" />
      <circle cx="12" cy="19" r="1.75" />
    </DotIcon>
  );
}

/**
 * One bent line. 14px in rows ("Done editing", the copy button after a copy,
 * the link confirm); 12px with `strokeWidth={3}` as the done mark; 18px on the
 * edit toggle in edit mode.
 */
export function CheckMarkIcon({ size = 14, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <polyline points="20 6 9.5 16.5 4 11" />
    </LineIcon>
  );
}

const PENCIL = "M16.6 3.4a2.2 2.2 0 0 1 3.1 3.1L7.5 18.7 3 20l1.3-4.5Z";

/** A pencil slanting to the lower left: "Edit" on rows and groups (14px). */
export function PencilIcon({ size = 14, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <path d={PENCIL} />
      <path d="M14.5 5.5l4 4" />
    </LineIcon>
  );
}

/** A pencil with a short baseline right of its tip: the edit toggle in view mode (18px). */
export function PencilOverLineIcon({ size = 18, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <path d={PENCIL} />
      <path d="M12 20h9" />
    </LineIcon>
  );
}

/** Two interlocking links: the link button and its ghost (16px); "Add link" (18px). */
export function ChainLinkIcon({ size = 16, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <path d="M10 13.5a4.5 4.5 0 0 0 6.8.5l3-3a4.5 4.5 0 0 0-6.4-6.4l-1.7 1.7" />
      <path d="M14 10.5a4.5 4.5 0 0 0-6.8-.5l-3 3a4.5 4.5 0 0 0 6.4 6.4l1.7-1.7" />
    </LineIcon>
  );
}

/** Two overlapping rounded squares: the copy button (14px). */
export function CopyIcon({ size = 14, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <rect x="9" y="9" width="12" height="12" rx="2.5" />
      <path d="M5 15h-.5A1.5 1.5 0 0 1 3 13.5v-9A1.5 1.5 0 0 1 4.5 3h9A1.5 1.5 0 0 1 15 4.5V5" />
    </LineIcon>
  );
}

/** Two crossing lines: "Duplicate row" (14px); "Add" (18px). */
export function PlusIcon({ size = 14, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <path d="M12 5v14" />
      <path d="M5 12h14" />
    </LineIcon>
  );
}

/** Two diagonal lines: "Remove row" (16px); "Remove group" (14px). */
export function CrossIcon({ size = 16, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <path d="M18 6 6 18" />
      <path d="m6 6 12 12" />
    </LineIcon>
  );
}

/** One diagonal line: "No color" (12px). */
export function SlashIcon({ size = 12, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <path d="M19 5 5 19" />
    </LineIcon>
  );
}

/** An open angle pointing down: the collapse button and the group ghost (14px). */
export function ChevronIcon({ size = 14, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <polyline points="6 9 12 15 18 9" />
    </LineIcon>
  );
}

/** A push pin: keep on top (18px). */
export function PinIcon({ size = 18, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <g transform="rotate(45 12 12)">
        <path d="M12 16v6" />
        <path d="M8.5 2.5h7" />
        <path d="M10 2.5v5L6 12v2h12v-2l-4-4.5v-5" />
      </g>
    </LineIcon>
  );
}

/** A cog around a small circle: settings (18px). */
export function GearIcon({ size = 18, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <path d="M10 5.1 10.4 2.5h3.2l.4 2.6 1.5.6 2.1-1.5 2.2 2.2-1.5 2.1.6 1.5 2.6.4v3.2l-2.6.4-.6 1.5 1.5 2.1-2.2 2.2-2.1-1.5-1.5.6-.4 2.6h-3.2l-.4-2.6-1.5-.6-2.1 1.5-2.2-2.2 1.5-2.1-.6-1.5-2.6-.4v-3.2l2.6-.4.6-1.5-1.5-2.1 2.2-2.2 2.1 1.5Z" />
      <circle cx="12" cy="12" r="3" />
    </LineIcon>
  );
}

/** A rounded rectangle with a plus inside: "Add row" (18px). */
export function NewRowIcon({ size = 18, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <rect x="3" y="5" width="18" height="14" rx="3" />
      <path d="M12 9v6" />
      <path d="M9 12h6" />
    </LineIcon>
  );
}

/** Three lines, the last one shorter: "Add note" (18px). */
export function NewNoteIcon({ size = 18, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <path d="M4 7h16" />
      <path d="M4 12h16" />
      <path d="M4 17h10" />
    </LineIcon>
  );
}

/** Two ticks, each before a line: "Add checklist" (18px). */
export function NewChecklistIcon({ size = 18, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <path d="m3 7 2 2 3.5-3.5" />
      <path d="M12 8h9" />
      <path d="m3 16 2 2 3.5-3.5" />
      <path d="M12 17h9" />
    </LineIcon>
  );
}

/** A rectangle with a line below its top: "Add group" (18px). */
export function NewGroupIcon({ size = 18, ...rest }: IconProps) {
  return (
    <LineIcon size={size} {...rest}>
      <rect x="3" y="4" width="18" height="16" rx="2.5" />
      <path d="M3 9h18" />
    </LineIcon>
  );
}
