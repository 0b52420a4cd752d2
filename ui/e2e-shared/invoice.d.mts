/** A minimal invoice numbered `id`, carrying `xslt` as its embedded stylesheet. */
export function invoiceWith(xslt: string, id: string): string;
