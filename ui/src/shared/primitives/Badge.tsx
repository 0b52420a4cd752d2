// A small coloured label, shown in upper case (Turkish casing follows the page language).
import type { ReactNode } from "react";
import "./primitives.css";

export type BadgeVariant =
  | "primary" | "green" | "success"
  | "amber" | "warning"
  | "red" | "error"
  | "blue" | "info"
  | "mono";

// Several variant names share one look.
const LOOK: Record<BadgeVariant, string> = {
  primary: "green", green: "green", success: "green",
  amber: "amber", warning: "amber",
  red: "red", error: "red",
  blue: "blue", info: "blue",
  mono: "mono",
};

export interface BadgeProps {
  variant?: BadgeVariant;
  children: ReactNode;
  title?: string;
  className?: string;
}

export function Badge({ variant = "primary", children, title, className }: BadgeProps) {
  const classes = `eb-badge eb-badge--${LOOK[variant]}${className ? ` ${className}` : ""}`;
  return (
    <span className={classes} data-variant={variant} title={title}>
      {children}
    </span>
  );
}
