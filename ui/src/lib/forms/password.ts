/**
 * The shortest password the page accepts, counted as the text's length; the
 * back end applies the same rule. Set-up, recovery and the password change
 * all use it, and the hints name it.
 */
export const MIN_PASSWORD_LENGTH = 12;
