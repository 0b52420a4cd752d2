// The framed block on the paper background in which each section of a document view sits.
import type { CSSProperties, ReactNode } from "react";
import "./primitives.css";

export interface SectionCardProps {
  /** With a title the card opens with a title row and a rule under it. */
  title?: ReactNode;
  children?: ReactNode;
  /** Extra layout settings for the frame. */
  className?: string;
  style?: CSSProperties;
  /** Extra classes for the content area (its padding stays). */
  bodyClassName?: string;
  "data-testid"?: string;
}

export function SectionCard({ title, children, className, style, bodyClassName, ...rest }: SectionCardProps) {
  return (
    <section
      className={`eb-card${className ? ` ${className}` : ""}`}
      style={style}
      data-testid={rest["data-testid"]}
    >
      {title != null && title !== "" && <header className="eb-card__title">{title}</header>}
      <div className={`eb-card__body${bodyClassName ? ` ${bodyClassName}` : ""}`}>{children}</div>
    </section>
  );
}
