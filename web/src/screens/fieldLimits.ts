// A form's number fields are checked against their limits by the page, which
// says what is wrong in the page's language. The web view's own hint would
// speak the system's language, and showing it makes GTK's accessibility
// bridge log criticals in the window process.
import type { Dictionary } from '../i18n';

export interface FieldOutOfRange {
  field: HTMLInputElement;
  message: string;
}

/** The name a field is read by: its own label, else its aria-label. */
function fieldName(field: HTMLInputElement): string {
  return field.getAttribute('aria-label') ?? field.labels?.[0]?.textContent?.trim() ?? '';
}

/** The first number field of the form outside its limits, with the text that says so; null when all hold. */
export function firstFieldOutOfRange(form: HTMLFormElement, texts: Dictionary): FieldOutOfRange | null {
  for (const element of Array.from(form.elements)) {
    if (!(element instanceof HTMLInputElement) || element.type !== 'number' || element.validity.valid) continue;
    return {
      field: element,
      message: texts.common.numberRange(fieldName(element), Number(element.min), Number(element.max)),
    };
  }
  return null;
}
