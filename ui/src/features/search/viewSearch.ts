// What a document view's search offers its bar: one vocabulary for both views. The detailed
// view counts the texts drawn on screen (SearchProvider), the official view the marks in its
// frame's page (useFrameSearch); the bar sees only this.
export interface ViewSearch {
  isOpen: boolean;
  query: string;
  totalMatches: number;
  /** The current match among `totalMatches`, 0 when there is none. */
  currentIndex: number;
  open(): void;
  close(): void;
  setQuery(text: string): void;
  nextMatch(): void;
  prevMatch(): void;
}
