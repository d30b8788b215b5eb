// The account of one case and of one client, for their detail pages: the case's
// fee agreement, figures, payments and expenses with their forms; the client's
// three figures and the way to its entries in the finances screen. An archived
// case's money is shown read-only.

import { useState } from "react";
import { useForm } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { Link } from "react-router";
import { useTranslation } from "react-i18next";
import { Field } from "@/components/field";
import { GuardedForm } from "@/components/guarded-form";
import { AmountInput } from "@/components/inputs/amount-input";
import { SectionLoader, QuietStatus } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { Button, button_variants } from "@/components/ui/button";
import type { Id } from "@/lib/commands/types";
import { format_amount_minor, parse_amount_minor } from "@/lib/format/amount";
import { useFormatters } from "@/lib/format/format-context";
import { fee_agreement_schema } from "@/lib/forms/schemas";
import {
  entry_date,
  useAllCases,
  useAllClients,
  useCaseAccount,
  useClientAccount,
  useExpenseList,
  usePaymentList,
  useSaveFeeAgreement,
  type Entry,
  type EntryKind,
} from "./api/finances";
import { AccountFigures, Figures } from "./account-figures";
import { EntryDialog, type DialogState } from "./entry-dialog";

function FeeForm({ caseId, agreedMinor, readOnly }: { caseId: Id; agreedMinor: number; readOnly: boolean }) {
  const { t } = useTranslation();
  const save = useSaveFeeAgreement();
  const [saved, set_saved] = useState(false);
  const form = useForm<{ amount: string }>({
    resolver: zodResolver(fee_agreement_schema),
    reValidateMode: "onChange",
    values: { amount: agreedMinor > 0 ? format_amount_minor(agreedMinor) : "" },
    resetOptions: { keepDirtyValues: true },
  });
  const submit = form.handleSubmit(async ({ amount }) => {
    set_saved(false);
    await save.mutateAsync({ caseId, amountMinor: parse_amount_minor(amount) ?? 0 });
    set_saved(true);
  });
  return (
    <GuardedForm onSubmit={submit} className="flex flex-col gap-3">
      <h3 className="font-bold">{t("cases.detail.feeTitle")}</h3>
      <div className="flex flex-wrap items-end gap-3">
        <Field
          label={t("cases.detail.feeLabel")}
          hint={t("cases.detail.feeHint")}
          error={form.formState.errors.amount && t("cases.detail.feeInvalid")}
          className="min-w-56 flex-1"
        >
          <AmountInput disabled={readOnly} {...form.register("amount")} />
        </Field>
        {!readOnly && (
          <Button type="submit" disabled={save.isPending}>
            {t("cases.detail.feeSave")}
          </Button>
        )}
      </div>
      {saved && <QuietStatus>{t("cases.detail.feeSaved")}</QuietStatus>}
      {save.isError && <Alert variant="destructive">{t("cases.detail.feeSaveError")}</Alert>}
    </GuardedForm>
  );
}

function EntryList({ title, empty, entries, onOpen }: { title: string; empty: string; entries: Entry[] | undefined; onOpen: (entry: Entry) => void }) {
  const { t } = useTranslation();
  const format = useFormatters();
  return (
    <section className="flex flex-col gap-2">
      <h3 className="font-bold">{title}</h3>
      {entries && entries.length === 0 ? (
        <p className="text-sm text-muted-foreground">{empty}</p>
      ) : (
        <ul className="divide-y divide-border rounded-lg border border-border">
          {(entries ?? []).map((entry) => {
            const date = format.date(entry_date(entry));
            const kind =
              entry.type === "payment"
                ? t(entry.value.paymentMethod ? `finances.methods.${entry.value.paymentMethod}` : "finances.paymentFallback")
                : t(`finances.expenseTypes.${entry.value.expenseType}`);
            const amount = format.money(entry.value.amountMinor);
            // The button's name is what the row shows, after what the button does.
            return (
              <li key={entry.value.id}>
                <button
                  type="button"
                  className="flex w-full items-center justify-between gap-3 px-3 py-2 text-start hover:bg-muted"
                  onClick={() => onOpen(entry)}
                >
                  <span className="sr-only">{t(`finances.viewAria.${entry.type}`, { date })}</span>
                  <span aria-hidden="true">{date}</span>{" "}
                  <span className="text-sm text-muted-foreground">{kind}</span>{" "}
                  <bdi className="font-semibold">{amount}</bdi>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

/** The "account" tab of the case page. */
export function CaseAccountTab({ caseId, archived }: { caseId: Id; archived: boolean }) {
  const { t } = useTranslation();
  const account = useCaseAccount(caseId);
  const payments = usePaymentList({ caseId });
  const expenses = useExpenseList({ caseId });
  const cases = useAllCases();
  const clients = useAllClients();
  const [dialog, set_dialog] = useState<DialogState>(null);
  const open = (entry: Entry) => set_dialog({ type: entry.type, entry, mode: "inspect" });
  const add = (type: EntryKind) => set_dialog({ type, mode: "edit" });

  return (
    <section className="flex flex-col gap-5" aria-label={t("cases.detail.accountTitle")}>
      <h2 className="text-lg font-bold">{t("cases.detail.accountTitle")}</h2>
      {archived && <Alert>{t("cases.detail.archivedNotice")}</Alert>}
      <SectionLoader query={account} section={t("cases.detail.accountTitle")}>
        {(summary) => (
          <div className="flex flex-col gap-5">
            <AccountFigures summary={summary} />
            <FeeForm caseId={caseId} agreedMinor={summary.agreedFeeMinor} readOnly={archived} />
          </div>
        )}
      </SectionLoader>
      {!archived && (
        <div className="flex flex-wrap gap-2">
          <Button onClick={() => add("payment")}>{t("cases.detail.addPayment")}</Button>
          <Button variant="outline" onClick={() => add("expense")}>
            {t("cases.detail.addExpense")}
          </Button>
        </div>
      )}
      <div className="grid gap-5 lg:grid-cols-2">
        <EntryList
          title={t("cases.detail.paymentsTitle")}
          empty={t("cases.detail.noPayments")}
          entries={payments.data?.map((value) => ({ type: "payment" as const, value }))}
          onOpen={open}
        />
        <EntryList
          title={t("cases.detail.expensesTitle")}
          empty={t("cases.detail.noExpenses")}
          entries={expenses.data?.map((value) => ({ type: "expense" as const, value }))}
          onOpen={open}
        />
      </div>
      <EntryDialog state={dialog} onChange={set_dialog} initialCaseId={caseId} cases={cases.data} clients={clients.data} />
    </section>
  );
}

/** The account card of the client page. */
export function ClientAccountCard({ clientId }: { clientId: Id }) {
  const { t } = useTranslation();
  const account = useClientAccount(clientId);
  return (
    <section className="flex flex-col gap-3" aria-label={t("clients.detail.tabs.account")}>
      <SectionLoader query={account} section={t("clients.detail.tabs.account")}>
        {(summary) => (
          <Figures
            figures={[
              ["clients.detail.received", summary.receivedMinor],
              ["clients.detail.expenses", summary.expensesMinor],
              ["clients.detail.net", summary.netCashMinor],
            ]}
          />
        )}
      </SectionLoader>
      <p className="text-sm text-muted-foreground">{t("clients.detail.accountNote")}</p>
      <Link to={`/finances?client=${encodeURIComponent(clientId)}`} className={button_variants({ variant: "outline" })}>
        {t("clients.detail.openLedger")}
      </Link>
    </section>
  );
}
