import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { Badge, SectionCard, type BadgeVariant } from ".";

describe("Badge", () => {
  it.each<[BadgeVariant, string]>([
    ["primary", "green"], ["green", "green"], ["success", "green"],
    ["amber", "amber"], ["warning", "amber"],
    ["red", "red"], ["error", "red"],
    ["blue", "blue"], ["info", "blue"],
    ["mono", "mono"],
  ])("variant %s has the %s look and keeps its text as given", (variant, look) => {
    render(<Badge variant={variant}>Ticari Fatura</Badge>);
    const badge = screen.getByText("Ticari Fatura");
    expect(badge.className).toContain(`eb-badge--${look}`);
  });
});

describe("SectionCard", () => {
  it("draws a title row before the content when titled", () => {
    render(<SectionCard title="Toplam">içerik</SectionCard>);
    const title = screen.getByText("Toplam");
    expect(title.tagName).toBe("HEADER");
    expect(title.nextElementSibling?.textContent).toBe("içerik");
  });

  it("has no title row without a title", () => {
    const { container } = render(<SectionCard style={{ gridColumn: "1 / -1" }}>yalnız</SectionCard>);
    expect(container.querySelector("header")).toBeNull();
    expect((container.firstChild as HTMLElement).style.gridColumn).toBe("1 / -1");
  });
});
