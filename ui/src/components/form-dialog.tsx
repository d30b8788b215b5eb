// The modal dialog of every form. It guards typed input: a close request
// (Escape, a close button, a form's own cancel marked "data-draft-cancel")
// with unsaved input asks first; a click outside never closes it.

import { createContext, useCallback, useContext, useEffect, useId, useMemo, useRef, useState, type MouseEvent, type ReactNode } from "react";
import { AlertDialog } from "@base-ui/react/alert-dialog";
import { useTranslation } from "react-i18next";
import { Button } from "@/components/ui/button";
import { DialogClose, DialogPopup, DialogRoot, DialogTitle, type DialogSize } from "@/components/ui/dialog";
import { Icon } from "@/components/ui/icon";
import { first_of, focus_place_now, return_focus_to, type FocusPlace } from "@/components/focus-return";

interface DraftRegistry {
  set_flag(id: string, unsaved: boolean): void;
  remove_flag(id: string): void;
}

const DraftContext = createContext<DraftRegistry | null>(null);

/** Lets a form inside a FormDialog report whether it holds unsaved input. */
export function useDraftFlag(unsaved: boolean): void {
  const registry = useContext(DraftContext);
  const id = useId();
  useEffect(() => {
    registry?.set_flag(id, unsaved);
  }, [registry, id, unsaved]);
  useEffect(() => () => registry?.remove_flag(id), [registry, id]);
}

function snapshot(root: HTMLElement | null): string {
  if (!root) return "";
  const fields = root.querySelectorAll<HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement>("input, textarea, select");
  return JSON.stringify(
    Array.from(fields, (field) => [
      field.name,
      field instanceof HTMLInputElement && (field.type === "checkbox" || field.type === "radio") ? field.checked : field.value,
    ]),
  );
}

const FIELD = "input:not([type=hidden]):not([disabled]), textarea:not([disabled]), select:not([disabled])";

export interface FormDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  titleId?: string;
  size?: DialogSize;
  children: ReactNode;
}

export function FormDialog({ open, onOpenChange, title, titleId, size = "lg", children }: FormDialogProps) {
  const { t } = useTranslation();
  const own_title_id = useId();
  const labelled_by = titleId ?? own_title_id;
  const content = useRef<HTMLDivElement | null>(null);
  const first = useRef<string>("");
  const flags = useRef(new Map<string, boolean>());
  const [asking, set_asking] = useState(false);
  // A form opens from a button, a menu or a link the page handles, not from a
  // trigger of the dialog's own: the control that had the focus when it
  // opened gets it back when it closes (or, when the save took it away, the
  // nearest control still there), so the keyboard keeps its place.
  const [opener, set_opener] = useState<FocusPlace | null>(null);
  const [was_open, set_was_open] = useState(false);
  if (open !== was_open) {
    set_was_open(open);
    if (open) set_opener(focus_place_now());
  }
  const final_focus = useCallback(() => return_focus_to(opener) ?? true, [opener]);
  // The form's first field takes the focus, not the close button before it;
  // a dialog without a field keeps the default (its first control).
  const initial_focus = useCallback(() => (content.current && first_of(content.current, FIELD)) ?? true, []);

  const registry = useMemo<DraftRegistry>(
    () => ({
      set_flag: (id, unsaved) => void flags.current.set(id, unsaved),
      remove_flag: (id) => void flags.current.delete(id),
    }),
    [],
  );

  const attach = useCallback((node: HTMLDivElement | null) => {
    content.current = node;
    if (node) first.current = snapshot(node);
  }, []);

  const request_close = useCallback(() => {
    const root = content.current;
    if (root?.querySelector('[aria-busy="true"]')) return;
    const registered = [...flags.current.values()];
    const unsaved = registered.length > 0 ? registered.some(Boolean) : snapshot(root) !== first.current;
    if (unsaved) set_asking(true);
    else onOpenChange(false);
  }, [onOpenChange]);

  const on_click_capture = (event: MouseEvent<HTMLDivElement>) => {
    const target = event.target as Element;
    if (target.closest("[data-draft-cancel]")) {
      event.preventDefault();
      event.stopPropagation();
      request_close();
    }
  };

  return (
    <DialogRoot
      open={open}
      disablePointerDismissal
      onOpenChange={(next, details) => {
        if (next) onOpenChange(true);
        else if (details.reason !== "outside-press") {
          details.cancel();
          request_close();
        }
      }}
    >
      {/* The title stays put and the form scrolls under it, its actions kept in
          view at its foot (the style sheet's "form-dialog-body"), so a low
          window never hides the save button below the fold. */}
      <DialogPopup size={size} labelledBy={labelled_by} initialFocus={initial_focus} finalFocus={final_focus} className="overflow-hidden">
        <div className="mb-4 flex items-start justify-between gap-4">
          <DialogTitle id={labelled_by} className="text-lg font-bold">
            {title}
          </DialogTitle>
          <DialogClose render={<Button variant="ghost" size="icon-sm" aria-label={t("records.close")} />}>
            <Icon name="close" size={18} />
          </DialogClose>
        </div>
        <DraftContext.Provider value={registry}>
          <div ref={attach} onClickCapture={on_click_capture} className="form-dialog-body -m-1 min-h-0 flex-1 overflow-y-auto p-1">
            {children}
          </div>
        </DraftContext.Provider>
        <DiscardQuestion
          open={asking}
          onKeep={() => set_asking(false)}
          onDiscard={() => {
            set_asking(false);
            onOpenChange(false);
          }}
        />
      </DialogPopup>
    </DialogRoot>
  );
}

function DiscardQuestion({ open, onKeep, onDiscard }: { open: boolean; onKeep: () => void; onDiscard: () => void }) {
  const { t } = useTranslation();
  const keep = useRef<HTMLButtonElement>(null);
  return (
    <AlertDialog.Root open={open} onOpenChange={(next) => !next && onKeep()}>
      <AlertDialog.Portal>
        <AlertDialog.Backdrop className="fixed inset-0 z-[60] bg-black/30" />
        <AlertDialog.Popup
          initialFocus={keep}
          className="fixed start-1/2 top-1/2 z-[70] w-[calc(100vw-2rem)] max-w-md -translate-y-1/2 rounded-xl border border-border bg-card p-6 shadow-xl ltr:-translate-x-1/2 rtl:translate-x-1/2"
        >
          <AlertDialog.Title className="text-lg font-bold">{t("forms.discardTitle")}</AlertDialog.Title>
          <AlertDialog.Description className="mt-2 text-sm text-muted-foreground">{t("forms.discardDescription")}</AlertDialog.Description>
          <div className="mt-6 flex justify-end gap-2">
            <Button ref={keep} variant="outline" onClick={onKeep}>
              {t("forms.keepEditing")}
            </Button>
            <Button variant="destructive" onClick={onDiscard}>
              {t("forms.discard")}
            </Button>
          </div>
        </AlertDialog.Popup>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
