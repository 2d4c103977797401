import { ROW_SCALE_MAX, ROW_SCALE_MIN, type Theme } from "../model";

export const APP_VERSION = "1.0.0";

export { ROW_SCALE_MAX, ROW_SCALE_MIN };
export const ROW_SCALE_STEP = 0.05;

export interface SettingsPanelProps {
  readonly theme: Theme;
  readonly dropShadowsEnabled: boolean;
  readonly rowScale: number;
  readonly onThemeChange: (theme: Theme) => void;
  readonly onDropShadowsChange: (enabled: boolean) => void;
  readonly onRowScaleChange: (scale: number) => void;
}

/** The readout beside the row-size slider: the factor in whole percent. */
export function rowScalePercent(scale: number): string {
  return `${Math.round(scale * 100)}%`;
}

function Switch({ checked, onChange }: { checked: boolean; onChange: (on: boolean) => void }) {
  return (
    <span className="switch">
      <input
        className="switch-input"
        type="checkbox"
        checked={checked}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="switch-track">
        <span className="switch-thumb" />
      </span>
    </span>
  );
}

export function SettingsPanel(props: SettingsPanelProps) {
  return (
    <div className="settings-panel">
      <div className="settings-panel-title">Settings</div>
      <label className="settings-row">
        <span className="settings-label">Dark mode</span>
        <Switch
          checked={props.theme === "dark"}
          onChange={(on) => props.onThemeChange(on ? "dark" : "light")}
        />
      </label>
      <label className="settings-row">
        <span className="settings-label">Drop shadows</span>
        <Switch checked={props.dropShadowsEnabled} onChange={props.onDropShadowsChange} />
      </label>
      <div className="settings-row settings-row-slider">
        <span className="settings-label">Row size</span>
        <input
          className="settings-slider"
          type="range"
          min={ROW_SCALE_MIN}
          max={ROW_SCALE_MAX}
          step={ROW_SCALE_STEP}
          aria-label="Row size"
          value={props.rowScale}
          onChange={(event) => props.onRowScaleChange(Number(event.target.value))}
        />
        <span className="settings-slider-value">{rowScalePercent(props.rowScale)}</span>
      </div>
      <div className="settings-version">Tessery {APP_VERSION}</div>
    </div>
  );
}
