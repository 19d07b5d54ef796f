// The notice a popup shows when the native side refused to record its
// outcome: the native error text and a way out, so the user is never left
// in front of a window whose buttons do nothing.
import { X } from '../design';
import type { Locale } from '../i18n';
import { POPUP_TEXTS } from './popupTexts';

/** Asks the host to close this popup window. */
export function closePopupWindow(): void {
  window.close();
}

export function PopupRefusal({ message, locale, onClose }: { message: string; locale: Locale; onClose: () => void }) {
  const words = POPUP_TEXTS[locale];
  return (
    <div
      role="alert"
      className="flex w-full items-start gap-2 rounded-[10px] border border-[var(--mv-danger)]/30 bg-[var(--mv-danger-tint)] px-3 py-2 text-left text-[12.5px] text-[var(--mv-danger)]"
    >
      <div className="min-w-0 flex-1">
        <div className="font-semibold">{words.refused}</div>
        <div className="break-words select-text" data-testid="popup-error">
          {message}
        </div>
      </div>
      <button
        type="button"
        className="mv-btn-secondary shrink-0 px-2.5 py-1 text-[12px]"
        onClick={() => {
          onClose();
          closePopupWindow();
        }}
      >
        <X size={13} aria-hidden />
        {words.close}
      </button>
    </div>
  );
}
