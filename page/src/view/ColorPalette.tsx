import { SWATCH_COLORS } from "../model";
import { swatchClass } from "./colors";
import { SlashIcon } from "./icons";

interface ColorPaletteProps {
  /** "row" or "group": names the swatches' accessible labels ("Set row color #…"). */
  readonly target: "row" | "group";
  /** Rows may drop their colour; groups always keep one. */
  readonly allowNone: boolean;
  readonly onPick: (color: string | null) => void;
}

/** The grid of colour swatches that hangs below a row's or group's colour button. */
export function ColorPalette({ target, allowNone, onPick }: ColorPaletteProps) {
  return (
    <div className="color-palette">
      {allowNone && (
        <button
          type="button"
          className="color-swatch color-swatch-none"
          title="No color"
          aria-label={`Remove ${target} color`}
          onClick={() => onPick(null)}
        >
          <SlashIcon size={12} />
        </button>
      )}
      {SWATCH_COLORS.map((color) => {
        const extra = swatchClass(color);
        return (
          <button
            key={color}
            type="button"
            className={extra ? `color-swatch ${extra}` : "color-swatch"}
            style={{ backgroundColor: color }}
            title={color}
            aria-label={`Set ${target} color ${color}`}
            onClick={() => onPick(color)}
          />
        );
      })}
    </div>
  );
}
