// A row of mutually exclusive buttons; the view switch is built from it.
import "./primitives.css";

export interface SegmentedOption<T extends string> {
  value: T;
  label: string;
  disabled?: boolean;
}

export function SegmentedControl<T extends string>(props: {
  options: SegmentedOption<T>[];
  value: T;
  onChange: (value: T) => void;
  ariaLabel?: string;
}) {
  const { options, value, onChange, ariaLabel } = props;
  return (
    <div className="segmented" role="group" aria-label={ariaLabel}>
      {options.map((option) => {
        const selected = option.value === value;
        const disabled = !!option.disabled;
        const look = selected ? "is-selected" : disabled ? "is-disabled" : "";
        return (
          <button
            key={option.value}
            type="button"
            className={`segmented-option ${look}`}
            aria-pressed={selected}
            aria-disabled={disabled || undefined}
            onClick={() => {
              if (!disabled) onChange(option.value);
            }}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}
