// Where the lines table starts a new sheet on paper. The engine neither repeats a table's header
// on each sheet nor keeps a table row whole, so the print layout draws its rows as blocks (kept
// whole) and puts the header again, with a sheet break, before each row that would not fit.

// The engine lays a printed page out 1.25 CSS pixels to the point; the host prints A4 with 10 mm
// margins. The printable width and height in CSS pixels, the height less a little for rounding.
const PX_PER_MM = (72 / 25.4) * 1.25;
export const SHEET_WIDTH_PX = Math.floor((210 - 20) * PX_PER_MM);
export const SHEET_HEIGHT_PX = Math.floor((297 - 20) * PX_PER_MM) - 12;

export interface RowBox {
  // From the top of the printed document.
  top: number;
  height: number;
}

// The indices of the rows that begin a sheet (the header is repeated before each). `rows` are
// measured without any repeated header; each inserted header moves what follows by `headerHeight`.
export function sheetBreaks(rows: RowBox[], headerHeight: number, sheetHeight = SHEET_HEIGHT_PX): number[] {
  const breaks: number[] = [];
  let sheetTop = 0;
  let shift = 0;
  rows.forEach((row, i) => {
    const top = row.top + shift;
    const atSheetTop = top - sheetTop < 1;
    if (!atSheetTop && top + row.height - sheetTop > sheetHeight) {
      breaks.push(i);
      sheetTop = top;
      shift += headerHeight;
    } else if (top + row.height - sheetTop > sheetHeight) {
      // A row taller than a sheet runs over; what follows goes on where it ends.
      sheetTop += Math.floor((top + row.height - sheetTop) / sheetHeight) * sheetHeight;
    }
  });
  return breaks;
}
