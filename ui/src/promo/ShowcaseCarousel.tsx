// Placeholder for the showcase carousel in the empty state.
export function ShowcaseCarousel() {
  return null;
}
