// Thin wrappers over the plain controls the theme styles, so every view writes them the same
// way (button type, class names, tooltip and pressed state).
import type { ButtonHTMLAttributes, ComponentChildren } from "preact";

type ButtonProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "class" | "className"> & {
  variant?: "primary" | "ghost";
  children?: ComponentChildren;
};

// A text button in the default look or one of its two variants.
export function Button({ variant, children, ...rest }: ButtonProps) {
  return (
    <button type="button" class={variant} {...rest}>
      {children}
    </button>
  );
}

type IconButtonProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "class" | "className"> & {
  tooltip: string;
  active?: boolean;
  children?: ComponentChildren;
};

// A square icon button; `active` marks the chosen one of a group and tells assistive tools.
export function IconButton({ tooltip, active, children, ...rest }: IconButtonProps) {
  return (
    <button
      type="button"
      class={active ? "icon active" : "icon"}
      title={tooltip}
      aria-label={tooltip}
      aria-pressed={active === undefined ? undefined : active}
      {...rest}
    >
      {children}
    </button>
  );
}

// A key cap, such as a shortcut beside a button label.
export function Kbd({ children }: { children: ComponentChildren }) {
  return <kbd>{children}</kbd>;
}

// Text for screen readers only.
export function VisuallyHidden({ children }: { children: ComponentChildren }) {
  return <span class="visually-hidden">{children}</span>;
}
