/** Lines shown on one page of the lines table; the search turns pages by the same number. */
export const LINES_PER_PAGE = 50;
