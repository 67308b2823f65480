-- The server's own code: password hashing and checking, login, lockout and
-- login history, password strength, numbering, record lock holders, the
-- derived columns of watches. Runs after the tables exist; safe to run again.
-- Text is compared folded (tsql_ci), as every statement of the program does.

CREATE EXTENSION IF NOT EXISTS pgcrypto SCHEMA jaillog;

-- Settings only the administrator writes.
CREATE TABLE IF NOT EXISTS jaillog.jl_settings (
    name varchar(64) PRIMARY KEY,
    value varchar(255)
);
-- bcrypt's cost: each step doubles the work of a check.
INSERT INTO jaillog.jl_settings (name, value) VALUES ('PasswordHashCost', '10')
    ON CONFLICT (name) DO NOTHING;

-- The password hashes, apart from Users so that a role may read every user
-- column without reading them; Users.EncryptedPassword stays NULL.
CREATE TABLE IF NOT EXISTS jaillog.jl_password_hashes (
    username varchar(15) NOT NULL,
    encryptedpassword varchar(128)
);
CREATE UNIQUE INDEX IF NOT EXISTS pk_jl_password_hashes
    ON jaillog.jl_password_hashes ((jaillog.tsql_ci(username) COLLATE "C"));

-- A session that has just shown a user's password (a login, a password
-- check) may then set that user's password, once. Only the procedures write
-- here; the session is named by its process and its start, as a process
-- number alone comes back for a later session.
CREATE TABLE IF NOT EXISTS jaillog.jl_password_proofs (
    backend_pid integer NOT NULL,
    session_start timestamptz NOT NULL,
    user_key text NOT NULL,
    proved_at timestamp(3) NOT NULL,
    PRIMARY KEY (backend_pid, user_key)
);

-- Who holds a record lock; the lock itself is a session advisory lock.
CREATE TABLE IF NOT EXISTS jaillog.jl_lock_holders (
    lock_name varchar(255) PRIMARY KEY,
    user_name varchar(128),
    computer_name varchar(128),
    program_name varchar(128),
    backend_pid integer,
    taken_at timestamp(3)
);

CREATE OR REPLACE FUNCTION jaillog.jl_key(value text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN jaillog.tsql_ci(value) COLLATE "C";

-- Upper case as the program folds passwords and names (Unicode, not the
-- database's locale).
CREATE OR REPLACE FUNCTION jaillog.jl_upper(value text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN upper(value COLLATE "und-x-icu");

CREATE OR REPLACE FUNCTION jaillog.jl_trim(value text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN regexp_replace(coalesce(value, ''), '^\s+|\s+$', '', 'g');

-- A flag as the program sends it: '1', 'true', ... ; NULL, '', '0', 'false' are false.
CREATE OR REPLACE FUNCTION jaillog.jl_flag(value text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN coalesce(lower(jaillog.jl_trim(value)), '') NOT IN ('', '0', 'false', 'f');

-- A new 22-character unique key, as the program makes them from a GUID.
CREATE OR REPLACE FUNCTION jaillog.jl_new_unique_key() RETURNS text
LANGUAGE plpgsql VOLATILE SET search_path = jaillog, pg_temp AS $$
DECLARE
    alphabet constant text :=
        '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{|';
    hex text := replace(gen_random_uuid()::text, '-', '');
    result text := '';
    v integer;
    start integer := 1;
    len integer := 2;
BEGIN
    WHILE start <= 32 LOOP
        v := ('x' || lpad(substr(hex, start, len), 8, '0'))::bit(32)::integer;
        result := result || substr(alphabet, v / 64 + 1, 1) || substr(alphabet, v % 64 + 1, 1);
        start := start + len;
        len := 3;
    END LOOP;
    RETURN result;
END $$;

-- The computer a connection comes from: the name the program gives its
-- session, else the client's address.
CREATE OR REPLACE FUNCTION jaillog.jl_workstation() RETURNS text
LANGUAGE sql STABLE
RETURN left(coalesce(nullif(current_setting('jaillog.workstation', true), ''),
                     host(inet_client_addr()), 'local'), 30);

CREATE OR REPLACE FUNCTION jaillog.jl_policy(id text, fallback integer) RETURNS integer
LANGUAGE plpgsql STABLE SET search_path = jaillog, pg_temp AS $$
DECLARE
    v text;
BEGIN
    SELECT jl_trim(variablevalue) INTO v FROM sharedini
     WHERE jl_key(variablegroup) = jl_key('UserAccess')
       AND jl_key(jl_trim(variableid)) = jl_key(id)
     LIMIT 1;
    IF v ~ '^[+-]?[0-9]{1,9}$' AND v::integer > 0 THEN
        RETURN v::integer;
    END IF;
    RETURN fallback;
END $$;

CREATE OR REPLACE FUNCTION jaillog.jl_hash_cost() RETURNS integer
LANGUAGE sql STABLE SET search_path = jaillog, pg_temp
RETURN coalesce((SELECT CASE WHEN value ~ '^[0-9]{1,2}$'
                                 THEN greatest(4, least(31, value::integer)) END
                   FROM jl_settings WHERE name = 'PasswordHashCost'), 10);

-- bcrypt keeps 72 bytes: the canonical password goes in as its sha256 in
-- base64, so every byte of a long passphrase counts.
CREATE OR REPLACE FUNCTION jaillog.jl_prehash(password text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = jaillog, pg_temp
RETURN encode(digest(convert_to(jl_upper(password), 'UTF8'), 'sha256'), 'base64');

CREATE OR REPLACE FUNCTION jaillog.fnqv_encryptpassword(password text) RETURNS text
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = jaillog, pg_temp
RETURN CASE WHEN password IS NOT NULL
            THEN crypt(jl_prehash(password), gen_salt('bf', jl_hash_cost())) END;

-- True when the stored hash is the password's. A missing or foreign hash
-- costs one check all the same, so no answer comes sooner than another.
CREATE OR REPLACE FUNCTION jaillog.jl_password_matches(stored text, password text)
RETURNS boolean
LANGUAGE plpgsql VOLATILE SET search_path = jaillog, pg_temp AS $$
DECLARE
    real boolean := stored IS NOT NULL AND stored ~ '^\$2[abxy]\$[0-9]{2}\$';
    hash text;
BEGIN
    IF real THEN
        hash := crypt(jl_prehash(coalesce(password, '')), stored);
        RETURN hash = stored;
    END IF;
    PERFORM crypt(jl_prehash(coalesce(password, '')), gen_salt('bf', jl_hash_cost()));
    RETURN false;
END $$;

CREATE OR REPLACE FUNCTION jaillog.jl_session_start() RETURNS timestamptz
LANGUAGE sql STABLE SET search_path = jaillog, pg_temp
RETURN (SELECT backend_start FROM pg_catalog.pg_stat_activity WHERE pid = pg_backend_pid());

-- Called by the procedures (as the owner) when a password was right.
CREATE OR REPLACE FUNCTION jaillog.jl_password_proved(user_name text) RETURNS void
LANGUAGE sql VOLATILE SET search_path = jaillog, pg_temp
BEGIN ATOMIC
    -- Proofs live a quarter of an hour; older ones only take room.
    DELETE FROM jl_password_proofs
     WHERE proved_at < clock_timestamp()::timestamp - interval '15 minutes';
    INSERT INTO jl_password_proofs (backend_pid, session_start, user_key, proved_at)
    VALUES (pg_backend_pid(), jl_session_start(), jl_key(user_name),
            date_trunc('milliseconds', clock_timestamp()::timestamp))
    ON CONFLICT (backend_pid, user_key)
    DO UPDATE SET session_start = excluded.session_start, proved_at = excluded.proved_at;
END;

-- Users.EncryptedPassword written by anyone goes to the hash table. The
-- owner (jaillog-db) sets any password; a workstation only the password of a
-- user whose password its session has just shown, so holding the
-- workstation's credentials is not enough to take over an account. Only the
-- owner and the procedures touch the lockout and password dates, and the rest
-- only together with a new password.
CREATE OR REPLACE FUNCTION jaillog.jl_store_password_hash(user_name text, hash text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = jaillog, pg_temp AS $$
BEGIN
    IF NOT pg_has_role(session_user,
                       (SELECT tableowner FROM pg_tables
                         WHERE schemaname = 'jaillog' AND tablename = 'users'), 'USAGE') THEN
        DELETE FROM jl_password_proofs
         WHERE backend_pid = pg_backend_pid() AND user_key = jl_key(user_name)
           AND session_start = jl_session_start()
           AND proved_at > clock_timestamp()::timestamp - interval '15 minutes';
        IF NOT FOUND THEN
            RAISE EXCEPTION 'permission denied: a user''s password is set only after that '
                            'user''s password was checked'
                USING ERRCODE = 'insufficient_privilege';
        END IF;
    END IF;
    INSERT INTO jl_password_hashes (username, encryptedpassword)
    VALUES (jl_upper(jl_trim(user_name)), hash)
    ON CONFLICT ((tsql_ci(username)) COLLATE "C")
    DO UPDATE SET encryptedpassword = excluded.encryptedpassword;
END $$;

CREATE OR REPLACE FUNCTION jaillog.jl_users_written() RETURNS trigger
LANGUAGE plpgsql SET search_path = jaillog, pg_temp AS $$
DECLARE
    owner_writes boolean := pg_has_role(current_user,
        (SELECT tableowner FROM pg_tables WHERE schemaname = 'jaillog' AND tablename = 'users'),
        'USAGE');
BEGIN
    IF TG_OP = 'DELETE' THEN
        DELETE FROM jl_password_hashes WHERE jl_key(username) = jl_key(OLD.username);
        RETURN OLD;
    END IF;
    IF TG_OP = 'UPDATE' AND NOT owner_writes AND NEW.encryptedpassword IS NULL
       AND (NEW.failedlogins IS DISTINCT FROM OLD.failedlogins
            OR NEW.lockeduntil IS DISTINCT FROM OLD.lockeduntil
            OR NEW.pwdlastchanged IS DISTINCT FROM OLD.pwdlastchanged
            OR NEW.pwdchangenow IS DISTINCT FROM OLD.pwdchangenow) THEN
        RAISE EXCEPTION 'permission denied: the lockout and password dates of a user change '
                        'only with a new password'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF TG_OP = 'UPDATE' AND jl_key(NEW.username) IS DISTINCT FROM jl_key(OLD.username) THEN
        UPDATE jl_password_hashes SET username = NEW.username
         WHERE jl_key(username) = jl_key(OLD.username);
    END IF;
    IF NEW.encryptedpassword IS NOT NULL THEN
        PERFORM jl_store_password_hash(NEW.username, NEW.encryptedpassword);
        NEW.encryptedpassword := NULL;
    END IF;
    RETURN NEW;
END $$;

DROP TRIGGER IF EXISTS tr_users_password ON jaillog.users;
CREATE TRIGGER tr_users_password BEFORE INSERT OR UPDATE OR DELETE ON jaillog.users
    FOR EACH ROW EXECUTE FUNCTION jaillog.jl_users_written();

-- 1 when the password is the user's and the account is not locked. A wrong
-- password counts as a failed login, under the login's own lock, so this check
-- cannot try passwords past the lockout.
CREATE OR REPLACE FUNCTION jaillog.fnqv_checkpassword(username text, password text)
RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = jaillog, pg_temp AS $$
DECLARE
    name text := jl_upper(jl_trim(username));
    stored text;
    accepted boolean;
    u record;
    now timestamp;
    lockout_failures integer;
    lockout_minutes integer;
    failures integer;
    locked_until timestamp;
BEGIN
    IF username IS NULL OR password IS NULL THEN
        RETURN 0;
    END IF;
    SELECT h.encryptedpassword INTO stored
      FROM users su LEFT JOIN jl_password_hashes h ON jl_key(h.username) = jl_key(su.username)
     WHERE jl_key(su.username) = jl_key(name);
    accepted := jl_password_matches(stored, password);

    PERFORM pg_advisory_xact_lock(hashtextextended('jaillog login ' || jl_key(name), 0));
    SELECT su.username, su.failedlogins, su.lockeduntil, hh.encryptedpassword AS hash INTO u
      FROM users su LEFT JOIN jl_password_hashes hh ON jl_key(hh.username) = jl_key(su.username)
     WHERE jl_key(su.username) = jl_key(name)
       FOR UPDATE OF su;
    now := date_trunc('milliseconds', clock_timestamp()::timestamp);
    IF u.username IS NULL THEN
        PERFORM jl_write_login_history(now, name, NULL, NULL, false, 'FAILED',
                                       'Invalid user name or password.', NULL);
        RETURN 0;
    END IF;
    IF u.lockeduntil IS NOT NULL AND now < u.lockeduntil THEN
        RETURN 0;
    END IF;
    IF u.hash IS DISTINCT FROM stored THEN
        accepted := jl_password_matches(u.hash, password);  -- changed meanwhile
    END IF;
    IF accepted THEN
        PERFORM jl_password_proved(name);
        RETURN 1;
    END IF;
    lockout_failures := jl_policy('LockoutFailures', 5);
    lockout_minutes := jl_policy('LockoutMinutes', 10);
    failures := CASE WHEN u.lockeduntil IS NULL THEN coalesce(u.failedlogins, 0) ELSE 0 END + 1;
    locked_until := now + make_interval(mins => lockout_minutes);
    UPDATE users SET failedlogins = failures,
           lockeduntil = CASE WHEN failures >= lockout_failures THEN locked_until END
     WHERE jl_key(users.username) = jl_key(name);
    PERFORM jl_write_login_history(
        now, name, NULL, NULL, false,
        CASE WHEN failures >= lockout_failures THEN 'LOCKOUT' ELSE 'FAILED' END,
        'Invalid user name or password.'
        || CASE WHEN failures >= lockout_failures
                THEN ' ' || jl_locked_message(lockout_minutes, lockout_failures, locked_until)
                ELSE '' END,
        NULL);
    RETURN 0;
END $$;

CREATE OR REPLACE FUNCTION jaillog.jl_write_login_history(
    event_time timestamp, user_name text, module_name text, module_version text,
    primary_login boolean, outcome text, message text, session_key text)
RETURNS void
LANGUAGE sql VOLATILE SET search_path = jaillog, pg_temp
BEGIN ATOMIC
    INSERT INTO loginhistory (eventtime, username, workstation, modulename, moduleversion,
                              primarylogin, outcome, message, loginsessionkey, uniquekey)
    VALUES (event_time, left(user_name, 15), jl_workstation(), left(module_name, 128),
            left(module_version, 128), CASE WHEN primary_login THEN 1 ELSE 0 END,
            left(outcome, 20), left(message, 300), nullif(session_key, ''),
            jl_new_unique_key());
END;

-- The user of an open session (logged in, not yet logged out); '' for none.
CREATE OR REPLACE FUNCTION jaillog.jl_open_session_user(session_key text) RETURNS text
LANGUAGE sql STABLE SET search_path = jaillog, pg_temp
RETURN coalesce((
    SELECT jl_upper(jl_trim(s.username)) FROM loginhistory s
     WHERE jl_key(s.loginsessionkey) = jl_key(session_key)
       AND jl_key(s.outcome) IN (jl_key('LOGIN'), jl_key('EXPIRED'), jl_key('TRUSTED LOGIN'))
       AND NOT EXISTS (SELECT 1 FROM loginhistory e
                        WHERE jl_key(e.loginsessionkey) = jl_key(session_key)
                          AND jl_key(e.outcome) = jl_key('LOGOUT'))
     LIMIT 1), '');

CREATE OR REPLACE FUNCTION jaillog.jl_locked_message(lockout_minutes integer,
                                                     lockout_failures integer,
                                                     locked_until timestamp)
RETURNS text
LANGUAGE sql IMMUTABLE
RETURN format('The account is locked for %s minutes after %s failed logins in a row. '
              'Try again after %s.', lockout_minutes, lockout_failures,
              to_char(locked_until, 'HH24:MI'));

CREATE OR REPLACE FUNCTION jaillog.qvsp_login(
    username text DEFAULT NULL, password text DEFAULT NULL, primarylogin text DEFAULT NULL,
    modulename text DEFAULT NULL, moduleversion text DEFAULT NULL,
    INOUT loginsessionkey text DEFAULT NULL,
    OUT passwordexpired integer, OUT errormessage text, OUT return_value integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = jaillog, pg_temp AS $$
DECLARE
    name text := jl_upper(jl_trim(username));
    unlock_key text := jl_trim(loginsessionkey);
    unlock boolean := jl_trim(loginsessionkey) <> '';
    is_primary boolean := jl_flag(primarylogin);
    invalid constant text := 'Invalid user name or password.';
    failed text;
    seen_hash text;
    seen_found boolean := false;
    accepted boolean;
    u record;
    now timestamp;
    lockout_failures integer;
    lockout_minutes integer;
    max_age integer;
    locked boolean := false;
    locked_until timestamp;
    failures integer := 0;
    what text;
    message text;
    retry boolean := false;
    expired boolean;
    new_key text := '';
    h record;
BEGIN
    failed := CASE WHEN unlock THEN 'UNLOCK FAILED' ELSE 'FAILED' END;
    -- The slow check runs before the user's lock, so a flood of attempts
    -- cannot hold other logins up; only its outcome is counted under the lock.
    SELECT hh.encryptedpassword, true INTO seen_hash, seen_found
      FROM users su LEFT JOIN jl_password_hashes hh ON jl_key(hh.username) = jl_key(su.username)
     WHERE jl_key(su.username) = jl_key(name);
    seen_found := coalesce(seen_found, false);
    accepted := jl_password_matches(seen_hash, password);

    -- One attempt at a time per name, known or not; the user's row too.
    PERFORM pg_advisory_xact_lock(hashtextextended('jaillog login ' || jl_key(name), 0));
    SELECT su.*, hh.encryptedpassword AS hash INTO u
      FROM users su LEFT JOIN jl_password_hashes hh ON jl_key(hh.username) = jl_key(su.username)
     WHERE jl_key(su.username) = jl_key(name)
       FOR UPDATE OF su;
    -- Read under the lock: attempts are counted and timed in the order they
    -- commit, on the server's one clock.
    now := date_trunc('milliseconds', clock_timestamp()::timestamp);
    lockout_failures := jl_policy('LockoutFailures', 5);
    lockout_minutes := jl_policy('LockoutMinutes', 10);
    max_age := jl_policy('PasswordMaxAgeDays', 90);

    IF u IS NULL OR u.username IS NULL THEN
        accepted := false;
    ELSIF NOT seen_found OR u.hash IS DISTINCT FROM seen_hash THEN
        accepted := jl_password_matches(u.hash, password);  -- changed meanwhile
    END IF;
    IF unlock AND jl_open_session_user(unlock_key) <> name THEN
        accepted := false;
    END IF;

    IF name = '' THEN
        what := failed; message := invalid; retry := true;
    ELSE
        IF u.username IS NOT NULL THEN
            IF u.lockeduntil IS NOT NULL THEN
                IF now < u.lockeduntil THEN
                    locked := true;
                    locked_until := u.lockeduntil;
                END IF;
            ELSE
                failures := coalesce(u.failedlogins, 0);
            END IF;
        ELSE
            -- Only events that start, end or extend a run of failures count;
            -- refusals while locked cannot push the lock out of sight.
            FOR h IN SELECT eventtime, outcome FROM loginhistory
                      WHERE jl_key(loginhistory.username) = jl_key(name)
                        AND outcome IN ('LOGIN', 'EXPIRED', 'FAILED', 'LOCKOUT',
                                        'PASSWORD SET', 'UNLOCK', 'UNLOCK FAILED')
                      ORDER BY eventtime DESC, ctid DESC LIMIT lockout_failures + 1 LOOP
                IF h.outcome IN ('FAILED', 'UNLOCK FAILED') THEN
                    failures := failures + 1;
                    CONTINUE;
                END IF;
                IF h.outcome = 'LOCKOUT' AND h.eventtime IS NOT NULL
                   AND now < h.eventtime + make_interval(mins => lockout_minutes) THEN
                    locked := true;
                    locked_until := h.eventtime + make_interval(mins => lockout_minutes);
                END IF;
                EXIT;
            END LOOP;
        END IF;

        IF locked THEN
            what := 'LOCKED';
            message := jl_locked_message(lockout_minutes, lockout_failures, locked_until);
        ELSIF NOT accepted THEN
            failures := failures + 1;
            locked_until := now + make_interval(mins => lockout_minutes);
            IF u.username IS NOT NULL THEN
                UPDATE users SET failedlogins = failures,
                       lockeduntil = CASE WHEN failures >= lockout_failures THEN locked_until END
                 WHERE jl_key(users.username) = jl_key(name);
            END IF;
            IF failures >= lockout_failures THEN
                what := 'LOCKOUT';
                message := invalid || ' '
                           || jl_locked_message(lockout_minutes, lockout_failures, locked_until);
            ELSE
                what := failed; message := invalid; retry := true;
            END IF;
        ELSE
            UPDATE users SET failedlogins = 0, lockeduntil = NULL
             WHERE jl_key(users.username) = jl_key(name);
            IF jl_upper(jl_trim(u.perno)) IN ('', 'NOLINK', 'NO LINK') THEN
                what := 'NO EMPLOYEE';
                message := format('User ''%s'' is not linked to an employee. See your System '
                                  'Administrator.', jl_trim(u.username));
            END IF;
        END IF;
    END IF;

    IF what IS NOT NULL THEN
        PERFORM jl_write_login_history(now, name, modulename, moduleversion, is_primary,
                                       what, message, CASE WHEN unlock THEN unlock_key END);
        return_value := 0;
        passwordexpired := 0;
        errormessage := message;
        loginsessionkey := CASE WHEN unlock AND retry THEN unlock_key ELSE '' END;
        RETURN;
    END IF;

    PERFORM jl_password_proved(name);
    IF unlock THEN
        PERFORM jl_write_login_history(now, name, modulename, moduleversion, is_primary,
                                       'UNLOCK', NULL, unlock_key);
        return_value := 1;
        passwordexpired := 0;
        errormessage := '';
        loginsessionkey := unlock_key;
        RETURN;
    END IF;

    expired := coalesce(u.pwdchangenow, 0) <> 0 OR u.pwdlastchanged IS NULL
               OR u.pwdlastchanged + make_interval(days => max_age) <= now;
    IF is_primary THEN
        new_key := jl_new_unique_key();
    END IF;
    message := CASE WHEN expired THEN 'The password has expired.' ELSE '' END;
    PERFORM jl_write_login_history(now, name, modulename, moduleversion, is_primary,
                                   CASE WHEN expired THEN 'EXPIRED' ELSE 'LOGIN' END,
                                   nullif(message, ''), new_key);
    return_value := 1;
    passwordexpired := CASE WHEN expired THEN 1 ELSE 0 END;
    errormessage := message;
    loginsessionkey := new_key;
END $$;

CREATE OR REPLACE FUNCTION jaillog.qvsp_logout(loginsessionkey text DEFAULT NULL,
                                               OUT return_value integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = jaillog, pg_temp AS $$
DECLARE
    session_key text := jl_trim(loginsessionkey);
    s record;
BEGIN
    return_value := 0;
    IF session_key = '' THEN
        RETURN;
    END IF;
    -- Two logouts of one session write one row.
    PERFORM pg_advisory_xact_lock(hashtextextended('jaillog session ' || jl_key(session_key), 0));
    SELECT l.username, l.modulename, l.moduleversion, l.primarylogin INTO s FROM loginhistory l
     WHERE jl_key(l.loginsessionkey) = jl_key(session_key)
       AND l.outcome IN ('LOGIN', 'EXPIRED', 'TRUSTED LOGIN') LIMIT 1;
    IF NOT FOUND OR EXISTS (SELECT 1 FROM loginhistory e
                             WHERE jl_key(e.loginsessionkey) = jl_key(session_key)
                               AND e.outcome = 'LOGOUT') THEN
        RETURN;
    END IF;
    PERFORM jl_write_login_history(date_trunc('milliseconds', clock_timestamp()::timestamp),
                                   s.username, s.modulename, s.moduleversion,
                                   coalesce(s.primarylogin, 0) <> 0, 'LOGOUT', NULL,
                                   session_key);
    return_value := 1;
END $$;

CREATE OR REPLACE FUNCTION jaillog.qvsp_writeloginhistory(
    username text DEFAULT NULL, success text DEFAULT NULL, primarylogin text DEFAULT NULL,
    modulename text DEFAULT NULL, moduleversion text DEFAULT NULL,
    INOUT loginsessionkey text DEFAULT NULL, OUT return_value integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = jaillog, pg_temp AS $$
DECLARE
    name text := jl_upper(jl_trim(username));
    ok boolean := jl_flag(success);
    is_primary boolean := jl_flag(primarylogin);
    lock_key text := jl_trim(loginsessionkey);
    now timestamp := date_trunc('milliseconds', clock_timestamp()::timestamp);
    new_key text := '';
BEGIN
    IF lock_key <> '' THEN
        -- The user's open session went behind the lock screen; 1 when the key
        -- names an open session of that user.
        return_value := 0;
        loginsessionkey := lock_key;
        IF NOT ok OR name = '' OR jl_open_session_user(lock_key) <> name THEN
            RETURN;
        END IF;
        PERFORM jl_write_login_history(now, name, modulename, moduleversion, is_primary,
                                       'LOCK', NULL, lock_key);
        return_value := 1;
        RETURN;
    END IF;
    IF ok AND is_primary THEN
        new_key := jl_new_unique_key();
    END IF;
    PERFORM jl_write_login_history(now, name, modulename, moduleversion, is_primary,
                                   CASE WHEN ok THEN 'TRUSTED LOGIN' ELSE 'TRUSTED FAILURE' END,
                                   NULL, new_key);
    loginsessionkey := new_key;
    return_value := 0;
END $$;

CREATE OR REPLACE FUNCTION jaillog.qvsp_checkpasswordstrength(
    username text DEFAULT NULL, password text DEFAULT NULL,
    OUT errormessage text, OUT return_value integer)
LANGUAGE plpgsql STABLE SET search_path = jaillog, pg_temp AS $$
DECLARE
    -- Passwords that lists of breached accounts show first; in upper case.
    common constant text[] := ARRAY[
    'PASSWORD', 'PASSWORD1', 'PASSWORD12', 'PASSWORD123', 'PASSWORD!', 'P@SSWORD', 'P@SSW0RD',
    'PASSW0RD', '12345678', '123456789', '1234567890', '12345678910', '87654321', '11111111',
    '00000000', '99999999', '88888888', '12341234', '11223344', '01234567', 'QWERTYUI',
    'QWERTYUIOP', 'QWERTY12', 'QWERTY123', 'QWERTY1234', '1QAZ2WSX', '1Q2W3E4R', '1Q2W3E4R5T',
    'ZAQ12WSX', 'ASDFGHJK', 'ASDFGHJKL', 'ZXCVBNM1', 'ABC12345', 'ABCD1234', 'ABCDEFGH',
    'ILOVEYOU', 'ILOVEYOU1', 'IWANTIN1', 'LETMEIN1', 'LETMEIN123', 'WELCOME1', 'WELCOME123',
    'SUNSHINE', 'PRINCESS', 'FOOTBALL', 'BASEBALL', 'BASKETBALL', 'SUPERMAN', 'BATMAN123',
    'TRUSTNO1', 'MONKEY123', 'DRAGON123', 'MASTER12', 'CHANGEME', 'CHANGEME1', 'CHANGEIT',
    'PASSWORD2024', 'PASSWORD2025', 'PASSWORD2026', 'SUMMER2024', 'SUMMER2025', 'WINTER2025',
    'SPRING2025', 'AUTUMN2025', 'WELCOME2025', 'ADMIN123', 'ADMIN1234', 'ADMINISTRATOR',
    'ROOT1234', 'LOGIN123', 'SECRET12', 'SECRET123', 'COMPUTER', 'INTERNET', 'MICHELLE',
    'JENNIFER', 'JORDAN23', 'CHARLIE1', 'STARWARS', 'WHATEVER', 'FREEDOM1', 'POLICE123',
    'SHERIFF1', 'SHERIFF123', 'DEPUTY123', 'OFFICER1', 'JAILLOG1', 'CORRECTIONS'];
    max_length constant integer := 64;
    canonical text := jl_upper(coalesce(password, ''));
    min_length integer := least(jl_policy('PasswordMinLength', 8), 64);
BEGIN
    errormessage := CASE
        WHEN length(canonical) < min_length THEN
            format('The password must have at least %s characters.', min_length)
        WHEN length(canonical) > max_length THEN
            format('The password must have no more than %s characters.', max_length)
        WHEN jl_trim(canonical) <> canonical THEN
            'The password must not begin or end with a blank.'
        WHEN canonical = jl_upper(jl_trim(username)) THEN
            'The password must not be the user name.'
        WHEN canonical = ANY (common) THEN
            'The password is one of the most common passwords; '
            'choose one that is harder to guess.'
        ELSE '' END;
    return_value := CASE WHEN errormessage = '' THEN 1 ELSE 0 END;
END $$;

-- Numbers are agency, two-digit year, type and a six-digit sequence, issued
-- per type, agency, server key and year. One statement takes the number, so
-- two sessions never get the same one.
CREATE OR REPLACE FUNCTION jaillog.qvsp_getnextnumber(
    numbertype text DEFAULT NULL, agency text DEFAULT NULL, serverkey text DEFAULT NULL,
    INOUT nextnumber text DEFAULT NULL, OUT return_value integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = jaillog, pg_temp AS $$
#variable_conflict use_column
DECLARE
    kind text := upper(jl_trim(numbertype));
    agency_code text := upper(jl_trim(agency));
    server_key text := jl_trim(serverkey);
    year integer := extract(year FROM clock_timestamp()::timestamp)::integer;
    sequence bigint;
BEGIN
    IF kind !~ '^[A-Za-z]{3}$' THEN
        nextnumber := format('Bad number type ''%s''', kind);
        return_value := 1;
        RETURN;
    END IF;
    IF agency_code !~ '^[A-Za-z]{1,4}$' THEN
        nextnumber := format('Bad agency ''%s''', agency_code);
        return_value := 2;
        RETURN;
    END IF;
    IF length(server_key) > 22 THEN
        nextnumber := 'Bad server key';
        return_value := 3;
        RETURN;
    END IF;
    BEGIN
        INSERT INTO qvnextnumber AS n (numbertype, agency, serverkey, numberyear, lastnumber)
        VALUES (kind, agency_code, server_key, year, 1)
        -- The key's index holds the folded text under "C": named so here.
        ON CONFLICT ((tsql_ci(numbertype)) COLLATE "C", (tsql_ci(agency)) COLLATE "C",
                     (tsql_ci(serverkey)) COLLATE "C", numberyear)
        DO UPDATE SET lastnumber = n.lastnumber + 1
        RETURNING n.lastnumber INTO sequence;
        IF sequence > 999999 THEN
            -- Undoes the increment with the block.
            RAISE EXCEPTION 'Sequence full' USING ERRCODE = 'P0004';
        END IF;
    EXCEPTION
        WHEN SQLSTATE 'P0004' THEN
            nextnumber := 'Sequence full';
            return_value := 4;
            RETURN;
        WHEN OTHERS THEN
            nextnumber := SQLERRM;
            return_value := 5;
            RETURN;
    END;
    nextnumber := agency_code || lpad((year % 100)::text, 2, '0') || kind
                  || lpad(sequence::text, 6, '0');
    return_value := 0;
END $$;

-- Record locks: the session advisory lock is the lock; the row says who holds
-- it, and since when (the server's clock). A row whose session is gone is
-- stale and taken over.
-- An installation whose function answered without the time gets it anew
-- (a function's answer cannot change in place); otherwise it is replaced, so
-- its rights stay as they are.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_proc p
                 JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
                WHERE n.nspname = 'jaillog' AND p.proname = 'jl_lock_take'
                  AND NOT ('taken_at' = ANY (p.proargnames))) THEN
        DROP FUNCTION jaillog.jl_lock_take(text, text, text, text);
    END IF;
END $$;
CREATE OR REPLACE FUNCTION jaillog.jl_lock_take(lock_name text, holder_user text,
                                                holder_computer text, holder_program text)
RETURNS TABLE (taken boolean, user_name text, computer_name text, program_name text,
               taken_at timestamp)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = jaillog, pg_temp AS $$
#variable_conflict use_column
DECLARE
    lock_key bigint := hashtextextended(lock_name, 0);
    holder record;
    -- Held by this session already: asked of the lock, not of the row, whose
    -- process id may be a dead session's that the server gave out again.
    mine boolean := EXISTS (
        SELECT 1 FROM pg_catalog.pg_locks l
         WHERE l.locktype = 'advisory' AND l.pid = pg_backend_pid() AND l.granted
           AND l.objsubid = 1 AND l.database = (SELECT oid FROM pg_catalog.pg_database
                                                 WHERE datname = current_database())
           AND (l.classid::bigint << 32 | l.objid::bigint) = lock_key);
BEGIN
    IF NOT mine AND NOT pg_try_advisory_lock(lock_key) THEN
        SELECT h.user_name, h.computer_name, h.program_name, h.taken_at INTO holder
          FROM jl_lock_holders h WHERE h.lock_name = $1;
        RETURN QUERY SELECT false, holder.user_name::text, holder.computer_name::text,
                            holder.program_name::text, holder.taken_at::timestamp;
        RETURN;
    END IF;
    SELECT h.user_name, h.computer_name, h.program_name, h.backend_pid, h.taken_at INTO holder
      FROM jl_lock_holders h WHERE h.lock_name = $1;
    IF mine AND FOUND AND holder.backend_pid = pg_backend_pid() THEN
        -- Already ours, taken once, so one release frees it.
        RETURN QUERY SELECT true, holder.user_name::text, holder.computer_name::text,
                            holder.program_name::text, holder.taken_at::timestamp;
        RETURN;
    END IF;
    -- Free, or held by a session that is gone: the row becomes ours.
    INSERT INTO jl_lock_holders AS h (lock_name, user_name, computer_name, program_name,
                                      backend_pid, taken_at)
    VALUES ($1, $2, $3, $4, pg_backend_pid(),
            date_trunc('milliseconds', clock_timestamp()::timestamp))
    ON CONFLICT (lock_name) DO UPDATE
       SET user_name = excluded.user_name, computer_name = excluded.computer_name,
           program_name = excluded.program_name, backend_pid = excluded.backend_pid,
           taken_at = excluded.taken_at;
    RETURN QUERY SELECT true, $2, $3, $4, h.taken_at FROM jl_lock_holders h
                  WHERE h.lock_name = $1;
END $$;

-- True when this session held the lock and now has let it go.
CREATE OR REPLACE FUNCTION jaillog.jl_lock_release(lock_name text) RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = jaillog, pg_temp AS $$
BEGIN
    DELETE FROM jl_lock_holders h WHERE h.lock_name = $1 AND h.backend_pid = pg_backend_pid();
    IF NOT FOUND THEN
        RETURN false;
    END IF;
    RETURN pg_advisory_unlock(hashtextextended($1, 0));
END $$;

-- A watch's derived columns: the cell of its booking and the latest occurrence
-- of its entries, compared as the watch list's joins compare them.
CREATE OR REPLACE FUNCTION jaillog.jl_watch_derive() RETURNS trigger
LANGUAGE plpgsql SET search_path = jaillog, pg_temp AS $$
BEGIN
    NEW.bookcellkey := (SELECT b.cellkey FROM jailbook b
                         WHERE tsql_ci(b.bookno) COLLATE "C" = tsql_ci(NEW.bookno) COLLATE "C"
                         LIMIT 1);
    NEW.lastcheck := (SELECT max(e.occurrencedatetime) FROM jblog e
                       WHERE tsql_ci(e.watchlogfkey) COLLATE "C"
                             = tsql_ci(NEW.uniquekey) COLLATE "C"
                         AND e.watchlogfkey <> '' AND tsql_ci(e.watchlogfkey) COLLATE "C" <> '');
    RETURN NEW;
END $$;

DROP TRIGGER IF EXISTS tr_jbwatchlog_derived ON jaillog.jbwatchlog;
CREATE TRIGGER tr_jbwatchlog_derived
    BEFORE INSERT OR UPDATE OF uniquekey, bookno, bookcellkey, lastcheck ON jaillog.jbwatchlog
    FOR EACH ROW EXECUTE FUNCTION jaillog.jl_watch_derive();

-- Entries and bookings touch the watches they feed; the watch's own trigger
-- derives the values afresh.
CREATE OR REPLACE FUNCTION jaillog.jl_watch_checks_changed() RETURNS trigger
LANGUAGE plpgsql SET search_path = jaillog, pg_temp AS $$
BEGIN
    UPDATE jbwatchlog SET lastcheck = NULL
     WHERE tsql_ci(uniquekey) COLLATE "C" IN (
               tsql_ci(CASE WHEN TG_OP <> 'INSERT' THEN OLD.watchlogfkey END) COLLATE "C",
               tsql_ci(CASE WHEN TG_OP <> 'DELETE' THEN NEW.watchlogfkey END) COLLATE "C");
    RETURN NULL;
END $$;

DROP TRIGGER IF EXISTS tr_jblog_watchchecks_added ON jaillog.jblog;
CREATE TRIGGER tr_jblog_watchchecks_added AFTER INSERT ON jaillog.jblog
    FOR EACH ROW WHEN (NEW.watchlogfkey <> '')
    EXECUTE FUNCTION jaillog.jl_watch_checks_changed();
DROP TRIGGER IF EXISTS tr_jblog_watchchecks_removed ON jaillog.jblog;
CREATE TRIGGER tr_jblog_watchchecks_removed AFTER DELETE ON jaillog.jblog
    FOR EACH ROW WHEN (OLD.watchlogfkey <> '')
    EXECUTE FUNCTION jaillog.jl_watch_checks_changed();
DROP TRIGGER IF EXISTS tr_jblog_watchchecks_changed ON jaillog.jblog;
CREATE TRIGGER tr_jblog_watchchecks_changed
    AFTER UPDATE OF watchlogfkey, occurrencedatetime ON jaillog.jblog
    FOR EACH ROW WHEN (OLD.watchlogfkey <> '' OR NEW.watchlogfkey <> '')
    EXECUTE FUNCTION jaillog.jl_watch_checks_changed();

CREATE OR REPLACE FUNCTION jaillog.jl_watch_cells_changed() RETURNS trigger
LANGUAGE plpgsql SET search_path = jaillog, pg_temp AS $$
BEGIN
    UPDATE jbwatchlog SET bookcellkey = NULL
     WHERE tsql_ci(bookno) COLLATE "C" IN (
               tsql_ci(CASE WHEN TG_OP <> 'INSERT' THEN OLD.bookno END) COLLATE "C",
               tsql_ci(CASE WHEN TG_OP <> 'DELETE' THEN NEW.bookno END) COLLATE "C");
    RETURN NULL;
END $$;

DROP TRIGGER IF EXISTS tr_jailbook_watchcells ON jaillog.jailbook;
CREATE TRIGGER tr_jailbook_watchcells
    AFTER INSERT OR DELETE OR UPDATE OF bookno, cellkey ON jaillog.jailbook
    FOR EACH ROW EXECUTE FUNCTION jaillog.jl_watch_cells_changed();

-- Derived values left behind while the triggers were missing.
UPDATE jaillog.jbwatchlog w SET lastcheck = NULL
 WHERE (w.bookcellkey, w.lastcheck) IS DISTINCT FROM (
       (SELECT b.cellkey FROM jaillog.jailbook b
         WHERE jaillog.tsql_ci(b.bookno) COLLATE "C" = jaillog.tsql_ci(w.bookno) COLLATE "C"
         LIMIT 1),
       (SELECT max(e.occurrencedatetime) FROM jaillog.jblog e
         WHERE jaillog.tsql_ci(e.watchlogfkey) COLLATE "C"
               = jaillog.tsql_ci(w.uniquekey) COLLATE "C"
           AND e.watchlogfkey <> '' AND jaillog.tsql_ci(e.watchlogfkey) COLLATE "C" <> ''));
