// The mark of the diagnostic by which a test that passed only on its second
// try hands its first error to the report (helpers.js writes it, run.js reads it).
export const RETRIED = "passed on its second try; the first failed: ";
